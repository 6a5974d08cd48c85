/*
 * Generates seven procedural meshes in code and hands their build functions to MeshLibrary. Each
 * build function makes a local Builder, appends vertices and triangles to it, and gives the
 * finished mesh away with Done(). Smooth or flat grids share vertices between neighbouring
 * triangles through Vertex and Tri; faceted shapes go through Quad and FlatTri, which add fresh
 * vertices per face so that edges stay hard. AddCone appends to a caller's Builder, which lets the
 * tree stack three crowns in one mesh.
 */
#include <cmath>
#include <memory>

#include "core/mesh.h"
#include "engine/render/render_types.h"

namespace furrow {

namespace {

// Builds meshes whose triangles wind clockwise seen from the given outward side, whatever
// order the corners come in.
class Builder {
public:
    explicit Builder(const char* name) : mesh_(std::make_shared<Mesh>()) { mesh_->name = name; }

    // The four arrays grow together so that one index addresses the same vertex in each of them;
    // add vertices through here to keep their lengths equal.
    uint32_t Vertex(Vec3 p, Vec3 n, Vec2 uv, Color32 c = {255, 255, 255, 255}) {
        mesh_->positions.push_back(p);
        mesh_->normals.push_back(n);
        mesh_->uv.push_back(uv);
        mesh_->colors.push_back(c);
        return static_cast<uint32_t>(mesh_->positions.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
        const auto& p = mesh_->positions;
        // The sign of the triangle's cross product against `outward` tells which way it faces, and
        // swapping two corners flips it. Only the sign matters, so `outward` need not be unit
        // length. A zero-area triangle gives 0 and is kept as it came.
        if (Dot(Cross(p[b] - p[a], p[c] - p[a]), outward) < 0) std::swap(b, c);
        mesh_->indices.insert(mesh_->indices.end(), {a, b, c});
    }
    // A flat quad a-b-c-d (corners in order round the edge) facing `normal`.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color32 col = {255, 255, 255, 255}) {
        // `normal` is stored as given, so callers pass unit vectors. The quad is split along the
        // a-c diagonal.
        uint32_t ia = Vertex(a, normal, {0, 0}, col), ib = Vertex(b, normal, {0, 1}, col),
                 ic = Vertex(c, normal, {1, 1}, col), id = Vertex(d, normal, {1, 0}, col);
        Tri(ia, ib, ic, normal);
        Tri(ia, ic, id, normal);
    }
    // Works out the face normal from the corners, so `outward` is only a hint to pick the side and
    // may be rough or unnormalised.
    void FlatTri(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color32 col) {
        Vec3 n = Cross(b - a, c - a).Normalized();
        if (Dot(n, outward) < 0) n = -n;
        uint32_t ia = Vertex(a, n, {0, 0}, col), ib = Vertex(b, n, {0, 1}, col),
                 ic = Vertex(c, n, {1, 1}, col);
        Tri(ia, ib, ic, n);
    }
    // Moves the mesh out and leaves the Builder empty: calling Get() or adding a vertex after this
    // would dereference null.
    std::shared_ptr<Mesh> Done() { return std::move(mesh_); }
    Mesh& Get() { return *mesh_; }

private:
    std::shared_ptr<Mesh> mesh_;
};

Color32 Shade(Color32 c, float k) {
    // Clamps at 255 because a factor above 1 could overflow the byte: 255 * 1.1 gives 255, while
    // 34 * 1.15 = 39.1 truncates to 39.
    auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::fmin(255.0f, v * k)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

std::shared_ptr<Mesh> BuildBox() {
    Builder b("box");
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float s : {-1.0f, 1.0f}) {
            Vec3 n = axes[a] * s;
            // u and v are half-edges along the other two axes, taken cyclically: for a = 1 they
            // are z and x. Their corner order suits only one of the two opposite faces; Tri swaps
            // the other.
            Vec3 u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f, c = n * 0.5f;
            b.Quad(c - u - v, c - u + v, c + u + v, c + u - v, n);
        }
    }
    return b.Done();
}

std::shared_ptr<Mesh> BuildPlane() {
    Builder b("plane");
    const int cells = 10;
    // 11 × 11 shared vertices make 10 × 10 cells. The offset of 5 is half of `cells`, so the two
    // must change together to keep the plane centred.
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.Vertex({x - 5.0f, 0, z - 5.0f}, Vec3::Up(), {x / float(cells), z / float(cells)});
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            // A row holds cells + 1 vertices, so adding that steps one row along z: the cell at x
            // = 2, z = 1 starts at 1 * 11 + 2 = 13, and its neighbour in z is 24.
            uint32_t i = z * (cells + 1) + x;
            b.Tri(i, i + cells + 1, i + 1, Vec3::Up());
            b.Tri(i + 1, i + cells + 1, i + cells + 2, Vec3::Up());
        }
    }
    return b.Done();
}

std::shared_ptr<Mesh> BuildCylinder() {
    Builder b("cylinder");
    const int n = 24;
    const float r = 0.5f, h = 1.0f;
    // i runs to n inclusive: the last column repeats the first position with u = 1 instead of 0,
    // otherwise the texture would run backwards across the closing segment. Bottom vertices get
    // even indices, top ones odd.
    for (int i = 0; i <= n; ++i) {
        float a = 2 * kPi * i / n;
        Vec3 dir{std::cos(a), 0, std::sin(a)};
        b.Vertex(dir * r + Vec3{0, -h, 0}, dir, {float(i) / n, 0});
        b.Vertex(dir * r + Vec3{0, h, 0}, dir, {float(i) / n, 1});
    }
    for (int i = 0; i < n; ++i) {
        uint32_t a = i * 2, c = a + 2;
        float mid = 2 * kPi * (i + 0.5f) / n;
        Vec3 out{std::cos(mid), 0, std::sin(mid)};
        b.Tri(a, a + 1, c + 1, out);
        b.Tri(a, c + 1, c, out);
    }
    for (float s : {-1.0f, 1.0f}) {
        Vec3 up{0, s, 0};
        // Caps need their own vertices since their normals point along y, not outwards like those
        // of the side.
        uint32_t centre = b.Vertex({0, s * h, 0}, up, {0.5f, 0.5f});
        uint32_t first = 0;
        for (int i = 0; i <= n; ++i) {
            float a = 2 * kPi * i / n;
            // Rim vertices are appended back to back, so v - 1 is the previous one and each pair
            // closes a fan triangle with the centre.
            uint32_t v = b.Vertex({std::cos(a) * r, s * h, std::sin(a) * r}, up,
                                  {0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
            if (i == 0)
                first = v;
            else
                b.Tri(centre, v - 1, v, up);
        }
        (void)first;
    }
    return b.Done();
}

std::shared_ptr<Mesh> BuildSphere() {
    Builder b("sphere");
    const int rings = 16, segments = 24;
    for (int y = 0; y <= rings; ++y) {
        // phi runs from the bottom pole (y = -0.5 at v = 0) up to the top one.
        float v = float(y) / rings, phi = v * kPi;
        for (int x = 0; x <= segments; ++x) {
            float u = float(x) / segments, theta = u * 2 * kPi;
            Vec3 n{std::sin(phi) * std::cos(theta), -std::cos(phi),
                   std::sin(phi) * std::sin(theta)};
            b.Vertex(n * 0.5f, n, {u, v});
        }
    }
    const auto& p = b.Get().positions;
    for (int y = 0; y < rings; ++y) {
        for (int x = 0; x < segments; ++x) {
            uint32_t i0 = y * (segments + 1) + x, i1 = i0 + 1, i2 = i0 + segments + 1, i3 = i2 + 1;
            // The sphere is centred on the origin, so the average corner position already points
            // outwards.
            Vec3 out = (p[i0] + p[i1] + p[i2] + p[i3]) * 0.25f;
            // In the first and last rings two corners of a cell meet at a pole. The triangle that
            // would have no area is skipped, which leaves 24 * 30 = 720 triangles.
            if (y > 0) b.Tri(i0, i2, i1, out);
            if (y < rings - 1) b.Tri(i1, i2, i3, out);
        }
    }
    return b.Done();
}

// A flat-shaded cone from base centre `base` up by `height`.
void AddCone(Builder& b, Vec3 base, float radius, float height, int segments, Color32 side,
             Color32 bottom) {
    Vec3 apex = base + Vec3{0, height, 0};
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        Vec3 p0 = base + Vec3{std::cos(a0) * radius, 0, std::sin(a0) * radius};
        Vec3 p1 = base + Vec3{std::cos(a1) * radius, 0, std::sin(a1) * radius};
        Vec3 out = (p0 + p1) * 0.5f - base;
        // A cone's normal rises by radius² / height for a horizontal part of about radius: 0.25
        // against 0.5 for the plain cone. fmax keeps a zero height from dividing by zero.
        b.FlatTri(p0, p1, apex, out + Vec3{0, radius * radius / std::fmax(height, 0.01f), 0},
                  Shade(side, 0.9f + 0.2f * (i % 2)));
        b.FlatTri(p0, p1, base, Vec3::Down(), bottom);
    }
}

std::shared_ptr<Mesh> BuildCone() {
    Builder b("cone");
    AddCone(b, Vec3::Zero(), 0.5f, 1.0f, 24, {255, 255, 255, 255}, {255, 255, 255, 255});
    return b.Done();
}

std::shared_ptr<Mesh> BuildWheel() {
    Builder b("wheel");
    // Must stay even: lugs alternate by parity, and radius(n, half) at the last segment has to
    // equal radius(0, half) for the pattern to close.
    const int n = 40;
    const float w = 0.35f, halfW = w * 0.5f, R = 0.5f, depth = 0.045f, rimR = 0.3f, recess = 0.04f;
    const Color32 tyre{34, 34, 36, 255}, tread{28, 28, 30, 255}, rim{214, 168, 38, 255},
        hub{150, 120, 30, 255};
    auto at = [](float x, float a, float r) { return Vec3{x, std::cos(a) * r, std::sin(a) * r}; };
    // Lugs alternate between the two halves of the tread, a simple chevron.
    auto radius = [&](int i, int half) { return ((i + half) % 2 == 0) ? R : R - depth; };
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n, am = (a0 + a1) * 0.5f;
        Vec3 radial = at(0, am, 1);
        for (int half = 0; half < 2; ++half) {
            float x0 = half == 0 ? -halfW : 0, x1 = half == 0 ? 0 : halfW;
            float r = radius(i, half), rn = radius(i + 1, half);
            // The exact comparison works because radius returns R itself for a lug.
            Color32 c = r == R ? tread : tyre;
            b.Quad(at(x0, a0, r), at(x1, a0, r), at(x1, a1, r), at(x0, a1, r), radial, c);
            // Step to the next segment.
            Vec3 tangent = at(0, a1 + kPi / 2, 1);
            // The wall between two heights faces the lower side: forward in angle when this
            // segment is the higher one, backward otherwise. Neighbouring segments always differ
            // in height, so the wall is never empty.
            float hi = std::fmax(r, rn), lo = std::fmin(r, rn);
            b.Quad(at(x0, a1, lo), at(x1, a1, lo), at(x1, a1, hi), at(x0, a1, hi),
                   r > rn ? tangent : -tangent, tyre);
        }
        // Step between the halves.
        float rl = radius(i, 0), rr = radius(i, 1);
        float hi = std::fmax(rl, rr), lo = std::fmin(rl, rr);
        // The wall at x = 0 faces away from the higher half; half 0 lies at negative x.
        Vec3 side = rl > rr ? Vec3{1, 0, 0} : Vec3{-1, 0, 0};
        b.Quad(at(0, a0, lo), at(0, a0, hi), at(0, a1, hi), at(0, a1, lo), side, tyre);
        // Sidewalls down to the rim, the recess, and the rim disc.
        for (float s : {-1.0f, 1.0f}) {
            // Each sidewall must reach the tread height of the half on its own side, or a gap
            // would open at the shoulder.
            float r = radius(i, s < 0 ? 0 : 1);
            Vec3 nx{s, 0, 0};
            b.Quad(at(s * halfW, a0, rimR), at(s * halfW, a0, r), at(s * halfW, a1, r),
                   at(s * halfW, a1, rimR), nx, Shade(tyre, 1.15f));
            // The disc sits at x = ±0.135, 0.04 inside the sidewall. The ring joining the two
            // faces the axle, hence -radial.
            float xr = s * (halfW - recess);
            b.Quad(at(s * halfW, a0, rimR), at(xr, a0, rimR), at(xr, a1, rimR),
                   at(s * halfW, a1, rimR), -radial, rim);
            // Every fifth segment takes the hub colour, making 8 spokes out of 40 segments.
            b.FlatTri(at(xr, a0, rimR), at(xr, a1, rimR), Vec3{xr, 0, 0}, nx,
                      i % 5 == 0 ? hub : rim);
        }
    }
    // Hub caps stand out of the rim discs.
    for (float s : {-1.0f, 1.0f}) {
        // The cap rises from the disc at 0.135 to 0.163, still short of the sidewall at 0.175.
        float x0 = s * (halfW - recess), x1 = s * (halfW - recess * 0.3f);
        const int m = 12;
        for (int i = 0; i < m; ++i) {
            float a0 = 2 * kPi * i / m, a1 = 2 * kPi * (i + 1) / m;
            b.Quad(at(x0, a0, 0.08f), at(x1, a0, 0.08f), at(x1, a1, 0.08f), at(x0, a1, 0.08f),
                   at(0, (a0 + a1) * 0.5f, 1), hub);
            b.FlatTri(at(x1, a0, 0.08f), at(x1, a1, 0.08f), Vec3{x1, 0, 0}, Vec3{s, 0, 0}, hub);
        }
    }
    return b.Done();
}

std::shared_ptr<Mesh> BuildTree() {
    Builder b("tree");
    const Color32 bark{105, 72, 44, 255}, leaves{52, 112, 48, 255};
    const int n = 8;
    const float trunkR = 0.14f, trunkH = 1.4f;
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
        Vec3 p0{std::cos(a0) * trunkR, 0, std::sin(a0) * trunkR},
            p1{std::cos(a1) * trunkR, 0, std::sin(a1) * trunkR};
        Vec3 out = (p0 + p1) * 0.5f;
        // The trunk has no caps; its top at 1.4 is hidden inside the lowest crown cone.
        b.Quad(p0, p0 + Vec3{0, trunkH, 0}, p1 + Vec3{0, trunkH, 0}, p1, out.Normalized(), bark);
    }
    // The cones overlap in height (0.9 to 2.8, 1.8 to 3.4, 2.7 to 4.0), so no gap shows between
    // them, and each has lighter sides than the one below.
    AddCone(b, {0, 0.9f, 0}, 1.25f, 1.9f, 9, leaves, Shade(leaves, 0.6f));
    AddCone(b, {0, 1.8f, 0}, 0.95f, 1.6f, 9, Shade(leaves, 1.1f), Shade(leaves, 0.6f));
    AddCone(b, {0, 2.7f, 0}, 0.6f, 1.3f, 9, Shade(leaves, 1.2f), Shade(leaves, 0.6f));
    return b.Done();
}

}  // namespace

void RegisterMeshBuilders() {
    // Each key repeats the name given to the Builder, so change both together.
    MeshLibrary::Register("box", BuildBox);
    MeshLibrary::Register("plane", BuildPlane);
    MeshLibrary::Register("cylinder", BuildCylinder);
    MeshLibrary::Register("sphere", BuildSphere);
    MeshLibrary::Register("cone", BuildCone);
    MeshLibrary::Register("wheel", BuildWheel);
    MeshLibrary::Register("tree", BuildTree);
}

}  // namespace furrow
