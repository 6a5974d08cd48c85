// Instancing of repeated props: renderers that are not in a static batch (they move, like the
// wheels' rims, the bales on a trailer or a bumped post, or have nothing to merge with) but share
// a mesh, a material and a colour are drawn with one instanced draw per pass, each instance at
// its object's transform of this frame. Their normals go through the instance's inverse
// transpose, so props of any scale light as they do alone.
#include <algorithm>
#include <cstring>

#include "engine/render/gl_renderer_internal.h"
#include "engine/render/mesh_renderer.h"

namespace furrow {

bool InstanceableKind(ShaderKind k) {
    return k == ShaderKind::Lit || k == ShaderKind::VertexColor || k == ShaderKind::Unlit ||
           k == ShaderKind::Foliage;
}

namespace {

// Colour of a block that sets nothing else, as a sort key (white for none).
Color BlockColor(const MaterialPropertyBlock* b) {
    return b && b->hasColor ? b->color : Color::White();
}

bool ColorLess(Color a, Color b) {
    if (a.r != b.r) return a.r < b.r;
    if (a.g != b.g) return a.g < b.g;
    if (a.b != b.b) return a.b < b.b;
    return a.a < b.a;
}

bool SameGroup(const InstanceCandidate& a, const InstanceCandidate& b) {
    return a.gpu == b.gpu && a.material == b.material && a.receive == b.receive &&
           !ColorLess(BlockColor(a.block), BlockColor(b.block)) &&
           !ColorLess(BlockColor(b.block), BlockColor(a.block));
}

void WriteInstance(InstanceData& d, const Mat4& model) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) d.row[r * 4 + k] = model.m[r][k];
    std::memset(d.c, 255, sizeof d.c);
}

}  // namespace

bool GlRenderer::Impl::TakeInstanceCandidate(PassLists& lists, const MeshRenderer& r, GpuMesh* gpu,
                                             const Mat4& model, const Bounds& bounds, bool cast,
                                             bool visible) {
    if (!instancing || r.materials.size() != 1) return false;
    const std::shared_ptr<Material>& material = r.materials[0].Shared();
    if (!material || !InstanceableKind(material->Kind())) return false;
    const MaterialPropertyBlock& block = r.PropertyBlock();
    if (!block.Empty()) return false;
    InstanceCandidate& c = lists.candidates.emplace_back();
    c.gpu = gpu;
    c.material = material;
    c.block = block.hasColor ? &block : nullptr;
    c.model = model;
    c.bounds = bounds;
    c.cast = cast;
    c.visible = visible;
    c.receive = r.receiveShadows;
    return true;
}

void GlRenderer::Impl::FlushInstanceCandidates(PassLists& lists) {
    auto& all = lists.candidates;
    std::sort(all.begin(), all.end(), [](const InstanceCandidate& a, const InstanceCandidate& b) {
        if (a.gpu != b.gpu) return a.gpu < b.gpu;
        if (a.material != b.material) return a.material.get() < b.material.get();
        if (a.receive != b.receive) return a.receive < b.receive;
        return ColorLess(BlockColor(a.block), BlockColor(b.block));
    });
    for (size_t begin = 0; begin < all.size();) {
        size_t end = begin + 1;
        while (end < all.size() && SameGroup(all[begin], all[end])) ++end;
        // The camera's draw and the casters' draw of the group, each instanced when it has
        // more than one member.
        for (int pass = 0; pass < 2; ++pass) {
            const bool forCamera = pass == 0;
            int count = 0;
            const InstanceCandidate* single = nullptr;
            for (size_t i = begin; i < end; ++i)
                if (forCamera ? all[i].visible : all[i].cast) {
                    ++count;
                    single = &all[i];
                }
            if (count == 0) continue;
            if (count == 1) {
                DrawItem item = MakeItem(single->gpu, single->model, single->material,
                                         single->block, single->bounds, single->receive);
                PushItem(lists, std::move(item), !forCamera, forCamera);
                continue;
            }
            const int first = static_cast<int>(lists.instances.size());
            float nearest = -1;
            for (size_t i = begin; i < end; ++i) {
                const InstanceCandidate& c = all[i];
                if (!(forCamera ? c.visible : c.cast)) continue;
                WriteInstance(lists.instances.emplace_back(), c.model);
                float d = (c.bounds.center - cameraPos).LengthSquared();
                if (nearest < 0 || d < nearest) nearest = d;
            }
            DrawItem item = MakeItem(all[begin].gpu, Mat4::Identity(), all[begin].material,
                                     all[begin].block, all[begin].bounds, all[begin].receive);
            item.distance = nearest;
            item.instanceOffset = first;
            item.instanceCount = count;
            item.exactNormals = true;
            ++stats.instancedDraws;
            PushItem(lists, std::move(item), !forCamera, forCamera);
        }
        begin = end;
    }
    all.clear();
}

}  // namespace furrow
