// Levels of detail by distance, chosen per pass from each object's size on screen (nothing is
// allocated): a prop whose bounds would cover about a pixel is not drawn; a static batch far
// enough away draws its far mesh (trees as pyramids, members under a few pixels left out); and
// the shadow pass takes a cheaper set of casters beyond half the shadow distance, where the
// shadow is faint and its texels large: only casters a few texels across.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/render/gl_renderer_internal.h"

namespace furrow {

namespace {

constexpr float kMinPixels = 0.75f;  // screen radius below which a prop is not drawn
// Screen pixels of a metre, at a batch's distance, below which its far mesh serves (a 4.6 m tree
// under ten pixels tall); members of a radius under kFarMinRadius are left out of that mesh.
constexpr float kFarBatchPixelsPerMetre = 2.0f;
constexpr float kFarMinRadius = 0.6f;
constexpr float kFarCasterTexels = 4;  // the smallest caster beyond half the shadow distance

// A plant seen from afar: a four-sided pyramid over its crown (the upper four fifths of its
// box), in the crown's mean colour, front faces wound as the mesh builders wind them.
void FarPlant(const Mesh& source, Mesh& out) {
    ClearGeometry(out);
    const Bounds b = source.GetBounds();
    const Vec3 lo = b.Min(), hi = b.Max();
    const float base = lo.y + (hi.y - lo.y) * 0.2f;
    float sum[3] = {}, count = 0;
    for (size_t i = 0; i < source.positions.size() && i < source.colors.size(); ++i) {
        if (source.positions[i].y < base) continue;
        sum[0] += source.colors[i].r;
        sum[1] += source.colors[i].g;
        sum[2] += source.colors[i].b;
        count += 1;
    }
    const float k = count > 0 ? 1.0f / count : 0;
    const Color32 crown =
        count > 0 ? Color32{static_cast<uint8_t>(sum[0] * k), static_cast<uint8_t>(sum[1] * k),
                            static_cast<uint8_t>(sum[2] * k), 255}
                  : Color32{255, 255, 255, 255};
    const Vec3 apex{b.center.x, hi.y, b.center.z};
    const Vec3 corners[4] = {
        {lo.x, base, lo.z}, {hi.x, base, lo.z}, {hi.x, base, hi.z}, {lo.x, base, hi.z}};
    for (int i = 0; i < 4; ++i) {
        Vec3 a = corners[i], c = corners[(i + 1) % 4];
        const Vec3 mid = (a + c) * 0.5f;
        const Vec3 outward{mid.x - b.center.x, 0, mid.z - b.center.z};
        Vec3 n = Cross(apex - a, c - a).Normalized();
        if (Dot(n, outward) < 0) {
            std::swap(a, c);
            n = -n;
        }
        const uint32_t first = static_cast<uint32_t>(out.positions.size());
        for (Vec3 p : {a, apex, c}) {
            out.positions.push_back(p);
            out.normals.push_back(n);
            out.uv.push_back({0, 0});
            out.colors.push_back(crown);
        }
        out.indices.insert(out.indices.end(), {first, first + 1, first + 2});
    }
}

}  // namespace

void GlRenderer::Impl::PrepareDetailLevels(const Camera& cam) {
    const float height = static_cast<float>(std::max(1, cam.PixelHeight()));
    lodOrthographic = cam.orthographic;
    lodPixelsPerMetre = cam.orthographic
                            ? height / (2 * std::max(cam.orthographicSize, 1e-3f))
                            : height / (2 * std::tan(cam.fieldOfView * 0.5f * kDeg2Rad));
}

float GlRenderer::Impl::ScreenRadius(const Bounds& b) const {
    const float r = b.extents.Length();
    if (lodOrthographic) return r * lodPixelsPerMetre;
    const float d = Distance(b.center, cameraPos) - r;
    if (d <= 0) return std::numeric_limits<float>::infinity();
    return r * lodPixelsPerMetre / d;
}

bool GlRenderer::Impl::TooSmallToSee(const Bounds& b) const {
    return ScreenRadius(b) < kMinPixels;
}

bool GlRenderer::Impl::FarForBatch(const Bounds& b) const {
    if (lodOrthographic) return lodPixelsPerMetre < kFarBatchPixelsPerMetre;
    const float d = Distance(b.center, cameraPos) - b.extents.Length();
    return d > 0 && lodPixelsPerMetre / d < kFarBatchPixelsPerMetre;
}

bool GlRenderer::Impl::FarCaster(const Bounds& b) const {
    return shadowParams.w > 0 && Distance(b.center, cameraPos) > shadowParams.w * 0.5f;
}

bool GlRenderer::Impl::CastsFromAfar(const Bounds& b) const {
    return std::max({b.extents.x, b.extents.y, b.extents.z}) * 2 >= kFarCasterTexels * shadowTexel;
}

// The far mesh of a batch member: nothing for a small one, a pyramid for a plant (the
// foliage's and the tree mesh), else itself.
const Mesh* GlRenderer::Impl::FarFormOf(const std::shared_ptr<Mesh>& mesh, const Bounds& world,
                                        bool plant, Mesh& scratch) {
    if (world.extents.Length() < kFarMinRadius) return nullptr;
    if (!plant && mesh->name != "tree") return mesh.get();
    FarPlant(*mesh, scratch);
    return &scratch;
}

}  // namespace furrow
