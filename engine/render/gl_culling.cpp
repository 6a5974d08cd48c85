// What each camera draws: renderers and immediate draws culled by layer mask and bounds (with
// the will-render hook for what stays), and the terrain's surface, trees (near meshes and far
// billboards, instanced per prototype) and detail layers.
#include <algorithm>
#include <cmath>

#include "core/engine_internal.h"
#include "core/scene_object.h"
#include "engine/render/gl_renderer_internal.h"
#include "engine/render/graphics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"

namespace furrow {

namespace {

float Hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return (x & 0xFFFFFF) / 16777216.0f;
}

// Stores the top three rows of the placement matrix as twelve floats, row by row, then the colour;
// DrawGeometry's attribute offsets depend on this layout. Width scales both x and z, so a plant
// keeps a square footprint.
void WriteInstance(InstanceData& d, Vec3 p, float width, float height, float heading, Color32 c) {
    Mat4 m = Mat4::TRS(p, Quat::Euler(0, heading, 0), {width, height, width});
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) d.row[r * 4 + k] = m.m[r][k];
    d.c[0] = c.r;
    d.c[1] = c.g;
    d.c[2] = c.b;
    d.c[3] = c.a;
}

}  // namespace

DrawItem GlRenderer::Impl::MakeItem(GpuMesh* gpu, const Mat4& model,
                                    const std::shared_ptr<Material>& material,
                                    const MaterialPropertyBlock* block, const Bounds& bounds,
                                    bool receive) const {
    DrawItem item;
    item.gpu = gpu;
    item.model = model;
    item.material = material;
    // A block with nothing set becomes null, so drawing falls back to the material. The item keeps
    // the pointer, so the block must outlive the pass.
    item.block = block && (block->hasColor || !block->Empty()) ? block : nullptr;
    // Squared distance is enough for sorting and saves a root.
    item.distance = (bounds.center - cameraPos).LengthSquared();
    item.receiveShadows = receive;
    return item;
}

// Visible and cast are independent: an item outside the view may still throw a shadow into it, and
// so lands only among the casters. Transparent and mirror materials cast nothing.
void GlRenderer::Impl::PushItem(PassLists& lists, DrawItem&& item, bool cast, bool visible) {
    if (!item.gpu || !item.material) return;
    const Material& material = *item.material;
    if (visible) {
        if (material.IsTransparent())
            lists.transparent.push_back(item);
        else
            lists.opaque.push_back(item);
    }
    // This comes last because it moves from item; the pushes above copy it.
    if (cast && !material.IsTransparent() && material.Kind() != ShaderKind::Mirror)
        lists.casters.push_back(std::move(item));
}

// An instanceCount of 0 means one plain draw placed by model; above 0, the placement comes from
// that many entries of lists.instances, starting at instanceOffset.
void GlRenderer::Impl::AddItem(PassLists& lists, GpuMesh* gpu, const Mat4& model,
                               const std::shared_ptr<Material>& material,
                               const MaterialPropertyBlock* block, const Bounds& bounds, bool cast,
                               bool receive, bool visible, int instanceOffset, int instanceCount) {
    if (!gpu || !material) return;
    DrawItem item = MakeItem(gpu, model, material, block, bounds, receive);
    item.instanceOffset = instanceOffset;
    item.instanceCount = instanceCount;
    PushItem(lists, std::move(item), cast, visible);
}

void GlRenderer::Impl::CollectRenderers(Camera& cam, PassLists& lists, const Frustum& frustum,
                                        const Frustum* shadowFrustum) {
    const auto& all = MeshRenderer::AllEnabled();
    // Walks by index and reads the size again each turn, so the loop does not rest on iterators
    // that a will-render hook could invalidate by enabling or disabling renderers.
    for (size_t i = 0; i < all.size(); ++i) {
        MeshRenderer* r = all[i].Get();
        if (!r || !r->IsActiveAndEnabled() || InIntactBatch(*r)) continue;
        SceneObject& o = r->Object();
        // The unsigned cast keeps the shift free of sign bits, and & 31 keeps it in range. Layer 3
        // against mask 8 gives 8 >> 3 = 1 and is drawn; mask −1 passes every layer.
        if (!((static_cast<uint32_t>(cam.cullingMask) >> (o.Layer() & 31)) & 1u)) continue;
        if (r->materials.empty()) continue;
        GpuMesh* gpu = resources.ResolveMesh(r->GetMesh());
        if (!gpu) continue;
        Mat4 model = o.GetTransform().LocalToWorld();
        Bounds b = TransformBounds(gpu->bounds, model);
        // Extents are half sizes: x 0.4 and z 0.9 make a width of 1.8 metres, skipped when
        // minFootprint is 2. The skip comes before the caster test, so such a renderer casts no
        // shadow either.
        if (2 * std::max(b.extents.x, b.extents.z) < cam.minFootprint) {
            ++stats.objectsCulled;
            continue;
        }
        // Size on screen affects only visibility; a prop too small to draw can still be taken as a
        // caster.
        bool visible = frustum.Visible(b) && !TooSmallToSee(b);
        bool cast = r->castShadows && shadowFrustum && CastsIntoView(*shadowFrustum, b);
        if (!visible && !cast) {
            ++stats.objectsCulled;
            continue;
        }
        // Only what this camera will show gets the hook; an object kept just for its shadow does
        // not.
        if (visible && cam.sendWillRender && o.AnyScriptUses(kHookWillRender)) {
            Ref<MeshRenderer> keep(r);
            // The hook may render another camera: this one's place and scale are kept.
            const Vec3 position = cameraPos;
            const float pixels = lodPixelsPerMetre;
            const bool orthographic = lodOrthographic;
            EngineInternal(engine).DispatchWillRender(o, cam);
            cameraPos = position;
            lodPixelsPerMetre = pixels;
            lodOrthographic = orthographic;
            // The hook runs scripts, which may have destroyed or disabled the renderer, so r is
            // not touched until keep has confirmed it.
            if (!keep || !r->IsActiveAndEnabled()) continue;
            gpu = resources.ResolveMesh(r->GetMesh());  // the hook may have swapped the mesh
            model = o.GetTransform().LocalToWorld();
        }
        // A renderer taken here adds no items of its own in this loop; it waits for the flush
        // after it.
        if (TakeInstanceCandidate(lists, *r, gpu, model, b, cast, visible)) continue;
        for (auto& m : r->materials)
            AddItem(lists, gpu, model, m.Shared(), &r->PropertyBlock(), b, cast, r->receiveShadows,
                    visible);
    }
    // Has to follow the loop, when all the candidates are known.
    FlushInstanceCandidates(lists);
    CollectStaticBatches(cam, lists, frustum, shadowFrustum);
    for (const ImmediateDraw& d : Graphics::Queue()) {
        // A raw id of 0 means every camera. A draw meant for a camera that has since gone has a
        // nonzero id but resolves to null, so it is skipped rather than shown everywhere.
        if (d.camera.RawId() != 0 && d.camera.Get() != &cam) continue;
        if (!((static_cast<uint32_t>(cam.cullingMask) >> (d.layer & 31)) & 1u)) continue;
        GpuMesh* gpu = resources.ResolveMesh(d.mesh);
        if (!gpu) continue;
        Bounds b = TransformBounds(gpu->bounds, d.matrix);
        // Unlike renderers, immediate draws face no size or footprint test.
        bool visible = frustum.Visible(b);
        bool cast = d.castShadows && shadowFrustum && CastsIntoView(*shadowFrustum, b);
        if (!visible && !cast) continue;
        AddItem(lists, gpu, d.matrix, d.material, d.properties, b, cast, d.receiveShadows, visible);
    }
}

// Returns two crossed upright quads the size of the source's box, built on first use and kept in
// the map.
const std::shared_ptr<Mesh>& GlRenderer::Impl::BillboardFor(const std::shared_ptr<Mesh>& source) {
    Billboard& bb = billboards[source.get()];
    if (bb.mesh && !bb.source.expired()) return bb.mesh;
    bb.source = source;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = source->name + " billboard";
    Bounds b = source->GetBounds();
    Vec3 lo = b.Min(), hi = b.Max();
    float r = std::max(b.extents.x, b.extents.z);
    // The stand-in takes the mean colour of the upper and lower halves of the source.
    float sum[2][3] = {}, count[2] = {};
    for (size_t i = 0; i < source->positions.size() && i < source->colors.size(); ++i) {
        // A vertex exactly at the centre height counts as lower.
        int half = source->positions[i].y > b.center.y ? 1 : 0;
        sum[half][0] += source->colors[i].r;
        sum[half][1] += source->colors[i].g;
        sum[half][2] += source->colors[i].b;
        count[half] += 1;
    }
    Color32 c[2];
    for (int h = 0; h < 2; ++h) {
        float k = count[h] > 0 ? 1.0f / count[h] : 0;
        // The mean is truncated: reds 100 and 151 give 125. A half without coloured vertices turns
        // white instead of dividing by zero.
        c[h] = count[h] > 0 ? Color32{static_cast<uint8_t>(sum[h][0] * k),
                                      static_cast<uint8_t>(sum[h][1] * k),
                                      static_cast<uint8_t>(sum[h][2] * k), 255}
                            : Color32{255, 255, 255, 255};
    }
    for (int q = 0; q < 2; ++q) {
        Vec3 axis = q == 0 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
        Vec3 normal = q == 0 ? Vec3{0, 0, -1} : Vec3{1, 0, 0};
        uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        // The height is zero here because lo.y and hi.y are added below as absolute heights.
        Vec3 ctr{b.center.x, 0, b.center.z};
        // Corner order is bottom, top, top, bottom, which the colours, uv and indices below
        // follow. The second quad starts at base 4, so its triangles are 4, 5, 6 and 4, 6, 7.
        mesh->positions.insert(
            mesh->positions.end(),
            {ctr - axis * r + Vec3{0, lo.y, 0}, ctr - axis * r + Vec3{0, hi.y, 0},
             ctr + axis * r + Vec3{0, hi.y, 0}, ctr + axis * r + Vec3{0, lo.y, 0}});
        // All corners point up, so both quads are lit alike whichever way they face.
        mesh->normals.insert(mesh->normals.end(), 4, Vec3{0, 1, 0});
        (void)normal;
        mesh->colors.insert(mesh->colors.end(), {c[0], c[1], c[1], c[0]});
        mesh->uv.insert(mesh->uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        mesh->indices.insert(mesh->indices.end(),
                             {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    bb.mesh = std::move(mesh);
    return bb.mesh;
}

// Returns the terrain's plants in world space, rebuilding them when the entry is new, its owner is
// gone, or the instance version or the terrain's position has changed.
TerrainCache& GlRenderer::Impl::CacheFor(TerrainRenderer& t) {
    TerrainCache& c = terrainCaches[t.Id()];
    Vec3 origin = t.GetTransform().Position();
    if (c.owner && c.version == t.InstanceVersion() && c.origin == origin) return c;
    c.owner = Ref<TerrainRenderer>(&t);
    c.version = t.InstanceVersion();
    c.origin = origin;
    c.trees.clear();
    Vec3 size = t.Size();
    int protoCount = static_cast<int>(t.treePrototypes.size());
    for (const TreeInstance& ti : t.Trees().Instances()) {
        if (ti.prototypeIndex < 0 || ti.prototypeIndex >= protoCount) continue;
        const auto& proto = t.treePrototypes[ti.prototypeIndex];
        if (!proto.mesh || !proto.material) continue;
        // Tree positions are fractions of the terrain's size: x 0.5 on a terrain 200 metres wide
        // is 100 metres from its origin.
        Vec3 p =
            origin + Vec3{ti.position.x * size.x, ti.position.y * size.y, ti.position.z * size.z};
        // A height of zero or less means the tree stands on the sampled ground.
        if (ti.position.y <= 0) p.y = t.SampleHeight(p);
        Bounds b = proto.mesh->GetBounds();
        // The box's half diagonal times the larger scale, at least 0.5: a diagonal of 3 at scales
        // 1 and 1.2 gives 3.6.
        float radius = std::max(b.extents.Length() * std::max(ti.widthScale, ti.heightScale), 0.5f);
        c.trees.push_back(
            {p, ti.widthScale, ti.heightScale, ti.rotation, radius, ti.prototypeIndex, ti.color});
    }
    // Grouping by prototype gives each one a single contiguous run, which protoRanges can describe
    // with two numbers.
    std::stable_sort(c.trees.begin(), c.trees.end(), [](const TreeWorld& a, const TreeWorld& b) {
        return a.prototype < b.prototype;
    });
    // Ranges are [first, end). An end of 0 marks a range not yet begun, since a begun one ends at
    // 1 or more. Sorted prototypes 0, 0, 2 give {0, 2}, {0, 0}, {2, 3}.
    c.protoRanges.assign(protoCount, {0, 0});
    for (int i = 0; i < static_cast<int>(c.trees.size()); ++i) {
        auto& range = c.protoRanges[c.trees[i].prototype];
        if (range.second == 0) range.first = i;
        range.second = i + 1;
    }
    c.details.assign(t.detailLayers.size(), {});
    for (size_t l = 0; l < t.detailLayers.size(); ++l) {
        const DetailLayer& layer = t.detailLayers[l];
        int res = layer.resolution;
        // A layer with too little density data stays empty but keeps its slot, so indices still
        // match t.detailLayers.
        if (res <= 0 || layer.density.size() < static_cast<size_t>(res) * res) continue;
        for (int z = 0; z < res; ++z) {
            for (int x = 0; x < res; ++x) {
                int count = layer.density[static_cast<size_t>(z) * res + x];
                for (int k = 0; k < count; ++k) {
                    // The seed depends only on cell, plant number and layer, so a rebuild puts the
                    // plants back in the same spots. With res 10, cell x 2, z 1, plant 3 and layer
                    // 0 it is (12 · 16 + 3) · 4 = 780.
                    uint32_t seed = static_cast<uint32_t>((z * res + x) * 16 + k) * 4 +
                                    static_cast<uint32_t>(l) * 7919u;
                    // Scatters the plant within its cell: x 2 with a hash of 0.5 and res 10 gives
                    // 0.25 of the terrain's width.
                    float fx = (x + Hash01(seed)) / res, fz = (z + Hash01(seed + 1)) / res;
                    Vec3 p = origin + Vec3{fx * size.x, 0, fz * size.z};
                    p.y = t.SampleHeight(p);
                    float s = Mathf::Lerp(layer.minScale, layer.maxScale, Hash01(seed + 2));
                    c.details[l].push_back({p, s, Hash01(seed + 3) * 360.0f, Hash01(seed + 5)});
                }
            }
        }
    }
    return c;
}

void GlRenderer::Impl::CollectTerrains(Camera& cam, PassLists& lists, const Frustum& frustum,
                                       const Frustum* shadowFrustum) {
    const auto& all = TerrainRenderer::AllEnabled();
    for (size_t i = 0; i < all.size(); ++i) {
        TerrainRenderer* t = all[i].Get();
        if (!t || !t->IsActiveAndEnabled()) continue;
        if (!((static_cast<uint32_t>(cam.cullingMask) >> (t->Object().Layer() & 31)) & 1u))
            continue;
        // The surface comes before the next test, so turning off plants leaves the ground drawn.
        CollectTerrainSurface(*t, lists, frustum);
        if (!t->drawTreesAndFoliage || !cam.drawTerrainDetail) continue;
        TerrainCache& cache = CacheFor(*t);
        float billboardSq = t->treeBillboardDistance;
        billboardSq *= billboardSq;
        float treeSq = t->treeDistance;
        treeSq *= treeSq;
        for (size_t p = 0; p < cache.protoRanges.size() && p < t->treePrototypes.size(); ++p) {
            const TreePrototype& proto = t->treePrototypes[p];
            auto [begin, end] = cache.protoRanges[p];
            if (begin >= end) continue;
            // Pass 0 gathers near trees as meshes, pass 1 the rest as billboards, so each lands in
            // one contiguous run for one instanced draw. With a billboard distance of 50 and a
            // tree distance of 200, a tree 60 metres away has d2 = 3600 ≥ 2500 and falls to pass
            // 1.
            for (int pass = 0; pass < 2; ++pass) {
                int first = static_cast<int>(lists.instances.size());
                Bounds groupBounds{cache.trees[begin].position, Vec3{}};
                for (int k = begin; k < end; ++k) {
                    const TreeWorld& tw = cache.trees[k];
                    float d2 = (tw.position - cameraPos).LengthSquared();
                    bool near = d2 < billboardSq;
                    if ((pass == 0) != near || d2 >= treeSq) continue;
                    // The position is the tree's foot, so the sphere is lifted towards its crown.
                    if (!frustum.Visible(tw.position + Vec3{0, tw.radius * 0.5f, 0}, tw.radius))
                        continue;
                    WriteInstance(lists.instances.emplace_back(), tw.position, tw.width, tw.height,
                                  tw.heading, tw.color);
                    groupBounds.Encapsulate(tw.position);
                }
                int count = static_cast<int>(lists.instances.size()) - first;
                if (count == 0) continue;
                const auto& mesh = pass == 0 ? proto.mesh : BillboardFor(proto.mesh);
                // The instance rows already hold world placement, hence the identity matrix. The
                // group bounds only feed the sorting distance, and billboards cast no shadow.
                AddItem(lists, resources.ResolveMesh(mesh), Mat4::Identity(), proto.material,
                        nullptr, groupBounds, t->castShadows && shadowFrustum && pass == 0, true,
                        true, first, count);
            }
        }
        float detailSq = t->detailObjectDistance;
        detailSq *= detailSq;
        for (size_t l = 0; l < cache.details.size() && l < t->detailLayers.size(); ++l) {
            const DetailLayer& layer = t->detailLayers[l];
            if (!layer.mesh || !layer.material) continue;
            int first = static_cast<int>(lists.instances.size());
            // These bounds stay at the camera, so the group's distance is 0 and it sorts first
            // among opaque items of its shader.
            Bounds groupBounds{cameraPos, Vec3{}};
            for (const DetailWorld& dw : cache.details[l]) {
                // The keep value is spread evenly over 0 to 1, so a density of 0.25 draws about a
                // quarter of the plants, the same ones every frame.
                if (dw.keep >= t->detailObjectDensity) continue;
                if ((dw.position - cameraPos).LengthSquared() >= detailSq) continue;
                if (!frustum.Visible(dw.position, dw.scale)) continue;
                WriteInstance(lists.instances.emplace_back(), dw.position, dw.scale, dw.scale,
                              dw.heading, layer.color);
            }
            int count = static_cast<int>(lists.instances.size()) - first;
            if (count)
                AddItem(lists, resources.ResolveMesh(layer.mesh), Mat4::Identity(), layer.material,
                        nullptr, groupBounds, false, true, true, first, count);
        }
    }
}

// CacheFor and BillboardFor only add entries; this drops those whose terrain or source mesh has
// gone.
void GlRenderer::Impl::PurgeCollectionCaches() {
    for (auto it = terrainCaches.begin(); it != terrainCaches.end();) {
        if (!it->second.owner)
            it = terrainCaches.erase(it);
        else
            ++it;
    }
    // Renderers that are gone leave the batching's bookkeeping (their batches broke already).
    std::erase_if(statics.changed, [](const auto& entry) { return !entry.second; });
    std::erase_if(statics.slot, [](const auto& entry) {
        return entry.second < 0 && !Ref<MeshRenderer>::FromRawId(entry.first);
    });
    for (auto it = billboards.begin(); it != billboards.end();) {
        if (it->second.source.expired())
            it = billboards.erase(it);
        else
            ++it;
    }
}

}  // namespace furrow
