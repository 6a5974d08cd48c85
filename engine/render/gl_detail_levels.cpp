// Levels of detail by distance, chosen per pass from each object's size on screen (nothing is
// allocated): a prop whose bounds would cover about a pixel is not drawn; a static batch far
// enough away draws its far mesh (trees as crossed quads, props smaller than a few pixels left
// out); and the shadow pass takes a cheaper set of casters beyond half the shadow distance,
// where the shadow is faint and its texels large: only casters a few texels across, batches by
// their far meshes.
#include <cmath>
#include <limits>

#include "engine/render/gl_renderer_internal.h"

namespace furrow {

namespace {

constexpr float kMinPixels = 0.75f;  // screen radius below which a prop is not drawn
// Screen radius, per metre of a batch's member, below which its far mesh serves; members of
// a radius under kFarMinRadius are left out of that mesh, and meshes of more than
// kFarTriangles are drawn as their crossed-quad stand-ins.
constexpr float kFarBatchPixelsPerMetre = 6.0f;
constexpr float kFarMinRadius = 0.6f;
constexpr size_t kFarTriangles = 48;
constexpr float kFarCasterTexels = 4;  // the smallest caster beyond half the shadow distance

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

// The far mesh of a batch member: nothing for a small one, the crossed quads for a detailed one,
// else itself.
const Mesh* GlRenderer::Impl::FarFormOf(const std::shared_ptr<Mesh>& mesh, const Bounds& world) {
    if (world.extents.Length() < kFarMinRadius) return nullptr;
    if (mesh->indices.size() / 3 > kFarTriangles) return BillboardFor(mesh).get();
    return mesh.get();
}

}  // namespace furrow
