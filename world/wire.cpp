/*
 * Builds tube meshes for hanging wires and reads wire settings from scene data. UpdateBase makes
 * the unit cross-section ring, which has to exist before a mesh can be built. The GenerateMesh
 * overloads reduce their source (two points, a service line, a pole or a pair of poles) to a list
 * of spans, and Build sweeps the ring along the sag curve of each span into one shared mesh. For
 * two poles, compass headings decide which side of each pole is used and whether the connector
 * order is mirrored.
 */
#include "world/wire.h"

#include <cmath>

#include "world/connection.h"
#include "world/power_pole.h"
#include "world/serviceline.h"

namespace furrow {

float Line::Distance(Vec3 position) const {
    Vec3 u = position - a, d = b - a;
    float dd = Dot(d, d);
    // A point span has no direction: the literal projection would divide 0 by 0.
    if (dd <= 0) return u.Length();
    // ud / dd is the position along the span, 0 at a and 1 at b; outside that range the nearer end
    // counts. For a = (0,0,0), b = (10,0,0) and the point (4,3,0), it is 0.4 and the distance is
    // 30 / 10 = 3.
    float ud = Dot(u, d);
    if (ud < 0) return u.Length();
    if (ud / dd > 1) return (position - b).Length();
    return Cross(u, d).Length() / std::sqrt(dd);
}

void Wire::UpdateBase() {
    // The negated comparisons here and below also catch a value that is not a number, which a
    // plain radius <= 0 would let through.
    if (!(radius > 0)) radius = 0.01f;
    if (!(angleDelta >= 10))
        angleDelta = 10;
    else if (angleDelta > 175)
        angleDelta = 175;
    if (segments <= 0) segments = 1;
    if (!(h >= 0.1f)) h = 0.1f;
    // A huge offset would swallow the step (θ + Δ == θ) and never reach the end of the turn.
    if (!std::isfinite(angleOffset))
        angleOffset = 0;
    else if (std::fabs(angleOffset) > 1e6f)
        angleOffset = std::fmod(angleOffset, 360.0f);
    Base.clear();
    const float end = angleOffset + 360;
    // A step of 10 gives 36 directions, and the largest step, 175, still gives three: 0, 175 and
    // 350.
    for (float theta = angleOffset + 0; theta < end; theta += angleDelta) {
        float rad = theta * kDeg2Rad;
        Base.push_back({std::cos(rad), std::sin(rad), 0});
    }
    // The first point is repeated so that the seam can carry texture coordinate 0 on one copy and
    // 1 on the other. Code using Base therefore counts one side fewer than it has points.
    Base.push_back(Base.front());
}

float Wire::AngleXZ(Vec3 v) {
    return std::atan2(v.z, v.x) * 57.29578f;
}

int32_t Wire::GetIndex(int32_t i, int32_t min, int32_t max, int32_t L, bool reverse) {
    // With two wires, a pole holding the larger count uses its outermost connectors: for L = 4, i
    // = 0 and 1 map to 0 and 3, or to 3 and 0 when reversed. Otherwise the first min connectors
    // are used, so with min = 3 a reversed 0 becomes 2.
    if (min == 2 && max == L)
        return static_cast<int32_t>(static_cast<float>(reverse ? 1 - i : i) * (L - 1));
    return reverse ? min - 1 - i : i;
}

float Wire::DeltaAngle(float x, float y) {
    // The floor wraps the difference into one turn, and the upper half is then made negative,
    // leaving the shortest signed turn from x to y: 350 to 10 gives 20, and 10 to 350 gives −20.
    float r = (y - x) - std::floor((y - x) / 360) * 360;
    r = Mathf::Clamp(r, 0.0f, 360.0f);
    if (r > 180) r -= 360;
    return r;
}

Vec3 Wire::Sag(Vec3 p0, Vec3 p2, float h, float t) {
    t = Mathf::Clamp01(t);
    // The control point of a quadratic Bézier curve, which the curve approaches but does not
    // reach. With level ends and h = 2, the drop is 0.75 at t = 0.25 and 1 at the middle.
    Vec3 m = (p0 + p2) * 0.5f + Vec3{0, -h, 0};
    Vec3 q0 = p0 + (m - p0) * t, q1 = m + (p2 - m) * t;
    return q0 + (q1 - q0) * t;
}

size_t Wire::VerticesPerWire() const {
    // Returning 0 for an unusable ring or band count makes Build stop early, before it divides by
    // segments or by the ring size less one. A ring of 37 points with 4 segments needs 185
    // vertices and 864 indices.
    if (Base.size() < 2 || segments < 1) return 0;
    return Base.size() * (static_cast<size_t>(segments) + 1);
}
size_t Wire::IndicesPerWire() const {
    if (Base.size() < 2 || segments < 1) return 0;
    return 6 * (Base.size() - 1) * static_cast<size_t>(segments);
}

std::shared_ptr<Mesh> Wire::Build(const Span* spans, size_t count) const {
    auto mesh = std::make_shared<Mesh>();
    const size_t V = VerticesPerWire(), T = IndicesPerWire();
    // Nothing to build yields an empty mesh, not a null pointer.
    if (V == 0 || count == 0) return mesh;
    const size_t c = Base.size();
    const int s = segments;
    mesh->positions.resize(V * count);
    mesh->uv.resize(V * count);
    mesh->indices.resize(T * count);
    for (size_t w = 0; w < count; ++w) {
        const Vec3 p0 = spans[w].p0, p2 = spans[w].p2;
        const uint32_t base = static_cast<uint32_t>(w * V);
        // An animated shader gets u from 0 to 1 along the wire; otherwise u runs to the chord
        // length, so the texture keeps its scale on longer spans. The sag's extra length is not
        // counted.
        const float U = hasAnimatedShader ? 1.0f : (p2 - p0).Length();
        // The point in front of the first ring continues the chord backwards, so ring 0 faces
        // along the straight span.
        Vec3 previous = p0 * 2.0f - (p0 + (p2 - p0) * Mathf::Clamp01(1.0f / static_cast<float>(s)));
        for (int i = 0; i <= s; ++i) {
            float t = Mathf::Clamp01(static_cast<float>(i) / static_cast<float>(s));
            Vec3 ci = Sag(p0, p2, h, t);
            // The look rotation keeps a vertical or zero-length chord finite, where the bare
            // cross-product basis would divide by zero.
            Quat q = Quat::LookRotation(ci - previous);
            previous = ci;
            for (size_t k = 0; k < c; ++k) {
                size_t v = base + static_cast<size_t>(i) * c + k;
                // The ring lies in the xy plane and the look rotation turns z along the wire, so
                // each ring stands across the direction from the previous centre.
                mesh->positions[v] = ci + q * (Base[k] * radius);
                mesh->uv[v] = {U * static_cast<float>(i) / static_cast<float>(s),
                               static_cast<float>(k) / static_cast<float>(c - 1)};
            }
        }
        size_t n = w * T;
        for (int i = 0; i < s; ++i)
            for (size_t k = 0; k + 1 < c; ++k) {
                uint32_t p = base + static_cast<uint32_t>(static_cast<size_t>(i) * c + k);
                uint32_t q = p + static_cast<uint32_t>(c);
                // The two triangles share the diagonal from p to q + 1 and keep the same winding;
                // changing the order of one would turn its face inwards or outwards against its
                // neighbour.
                for (uint32_t index : {p, q + 1, q, p, p + 1, q + 1}) mesh->indices[n++] = index;
            }
    }
    mesh->RecalculateNormals();
    // The seam's two copies of each ring point each see the faces of one side only; both take
    // the mean of the two, so the tube shades smoothly across the seam.
    for (size_t w = 0; w < count; ++w)
        for (int i = 0; i <= s; ++i) {
            size_t first = w * V + static_cast<size_t>(i) * c, last = first + c - 1;
            Vec3 n = (mesh->normals[first] + mesh->normals[last]).Normalized();
            mesh->normals[first] = mesh->normals[last] = n;
        }
    return mesh;
}

std::shared_ptr<Mesh> Wire::GenerateMesh(Vec3 a, Vec3 b) const {
    Span span{a, b};
    return Build(&span, 1);
}

std::shared_ptr<Mesh> Wire::GenerateMesh(const Serviceline& sline) const {
    return GenerateMesh(sline.aWorldPosition(), sline.bWorldPosition());
}

std::shared_ptr<Mesh> Wire::GenerateMesh(const PowerPole& pole) const {
    std::vector<Span> spans;
    spans.reserve(pole.connectors.size());
    // These spans run from a connector's in point to its own out point, across a single pole.
    for (int j = 0; j < pole.ConnectorCount(); ++j)
        spans.push_back({pole.GetInPoint(j), pole.GetOutPoint(j)});
    return Build(spans.data(), spans.size());
}

std::shared_ptr<Mesh> Wire::GenerateMesh(const Connection& connection) const {
    const PowerPole* A = connection.a.Get();
    const PowerPole* B = connection.b.Get();
    if (!A || !B) return std::make_shared<Mesh>();
    const int LA = A->ConnectorCount(), LB = B->ConnectorCount();
    const int n = std::min(LA, LB), mx = std::max(LA, LB);
    const Transform& ta = A->GetTransform();
    const Transform& tb = B->GetTransform();
    const float angA = AngleXZ(ta.Forward()), angB = AngleXZ(tb.Forward());
    const float angAB = AngleXZ(tb.Position() - ta.Position());
    // dA and dB measure how far each pole's heading departs from the direction A to B; taking
    // absolute values loses the side, which dAB − dd below recovers.
    const float dA = std::fabs(DeltaAngle(angAB, angA)), dB = std::fabs(DeltaAngle(angAB, angB));
    const float dAB = std::fabs(DeltaAngle(angA, angB)), dd = std::fabs(DeltaAngle(dA, dB));
    // The wire leaves A by its out side when A heads towards B, and meets B on its out side when B
    // heads back towards A. Two poles both heading along the line therefore join out to in.
    const bool aOut = dA < 90, bOut = dB >= 90;
    // Poles that face each other have mirrored connector orders, so one must be reversed or the
    // wires would cross. The first test covers headings on opposite sides of the line: at +80 and
    // −80 degrees, dAB = 160 and dd = 0.
    const bool reversed = dAB - dd > 90 || (dA > 90 && dB < 90) || (dB > 90 && dA < 90);
    std::vector<Span> spans;
    spans.reserve(static_cast<size_t>(n));
    for (int w = 0; w < n; ++w) {
        int ia = GetIndex(w, n, mx, LA, reversed), ib = GetIndex(w, n, mx, LB, false);
        // The pairing stays inside both poles for every count; clamp in case it ever does not.
        ia = std::clamp(ia, 0, LA - 1);
        ib = std::clamp(ib, 0, LB - 1);
        spans.push_back({aOut ? A->GetOutPoint(ia) : A->GetInPoint(ia),
                         bOut ? B->GetOutPoint(ib) : B->GetInPoint(ib)});
    }
    return Build(spans.data(), spans.size());
}

// ---- scene data ------------------------------------------------------------------------------

std::string ReadRecordFields(
    const Json& j, const char* what,
    const std::function<std::string(const std::string&, const Json&)>& read, const char* keys) {
    if (!j.is_object())
        return std::string("expected a ") + what + " object, got " + FormatJsonForError(j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string error = read(it.key(), *it);
        // A reader returns "?" for a key it does not know, and the key list is added here. Reading
        // stops at the first error with earlier fields already written, which is why callers fill
        // a scratch object.
        if (error == "?") error = std::string("unknown key (expected ") + keys + ")";
        if (!error.empty()) return std::string(what) + " \"" + it.key() + "\": " + error;
    }
    return "";
}

std::string FieldTraits<std::shared_ptr<Wire>>::FromJson(const Json& j, std::shared_ptr<Wire>& v,
                                                         const LoadContext& ctx) {
    // Null is a valid value meaning no wire, and it replaces whatever v held.
    if (j.is_null()) {
        v.reset();
        return "";
    }
    auto wire = std::make_shared<Wire>();
    Wire& w = *wire;
    std::string error = ReadRecordFields(
        j, "wire",
        [&](const std::string& key, const Json& value) -> std::string {
            if (key == "material")
                return FieldTraits<AssetRef<Material>>::FromJson(value, w.material, ctx);
            if (key == "hasAnimatedShader")
                return FieldTraits<bool>::FromJson(value, w.hasAnimatedShader, ctx);
            if (key == "segments") {
                std::string e = FieldTraits<int32_t>::FromJson(value, w.segments, ctx);
                // A band count past this would only ask authoring for gigabytes of tube.
                if (e.empty() && w.segments > Wire::kMaxSegments)
                    e = "expected at most " + std::to_string(Wire::kMaxSegments) + " bands";
                return e;
            }
            if (key == "radius") return FieldTraits<float>::FromJson(value, w.radius, ctx);
            if (key == "h") return FieldTraits<float>::FromJson(value, w.h, ctx);
            if (key == "angleDelta") return FieldTraits<float>::FromJson(value, w.angleDelta, ctx);
            if (key == "angleOffset")
                return FieldTraits<float>::FromJson(value, w.angleOffset, ctx);
            if (key == "Base") return FieldTraits<std::vector<Vec3>>::FromJson(value, w.Base, ctx);
            return "?";
        },
        "material, hasAnimatedShader, Base, segments, radius, h, angleDelta or angleOffset");
    if (!error.empty()) return error;
    // A ring given in the data is kept as it is; UpdateBase would overwrite it. Its range
    // corrections are then skipped too, so radius, h and the others keep the values read. The call
    // has to follow the field loop, since it depends on angleDelta and angleOffset.
    if (!j.contains("Base")) wire->UpdateBase();
    v = std::move(wire);
    return "";
}

std::string FieldTraits<std::shared_ptr<Wire>>::Format(const std::shared_ptr<Wire>& v) {
    if (!v) return "none";
    return "wire(" + (v->material ? QuoteString(v->material.Name()) : std::string("none")) + ", " +
           std::to_string(v->segments) + " segments)";
}

}  // namespace furrow
