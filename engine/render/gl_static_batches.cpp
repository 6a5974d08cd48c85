// Static batching: the level's scenery is hundreds of small boxes and planes that never move; on
// a software rasteriser each draw costs vertex set-up and binning on the main thread, so those
// that share a material are merged into one world-space mesh per ground cell (cells keep the
// camera and shadow culling useful). A batch is checked before every top-level pass and broken
// as soon as one member moves, is switched off, changes mesh or material or gets a property
// block; its members then draw alone, and the unchanged ones are grouped again once the scene
// has settled.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/scene_object.h"
#include "engine/render/gl_renderer_internal.h"
#include "engine/render/mesh_renderer.h"

namespace furrow {

namespace {

constexpr float kCellSize = 48;   // metres of ground per batch
constexpr int kSettleFrames = 1;  // frames the loose renderers stay the same before grouping
constexpr size_t kMaxBatchVertices = 1u << 20;

bool BatchableKind(ShaderKind k) {
    // Foliage sways by each object's own position; transparent and mirror draws need their own
    // order or texture.
    return k == ShaderKind::Lit || k == ShaderKind::VertexColor || k == ShaderKind::Unlit;
}

// The renderer's one material when it can share a batch, else null.
Material* Batchable(const MeshRenderer& r) {
    if (r.materials.size() != 1) return nullptr;
    Material* m = r.materials[0].Get();
    if (!m || !BatchableKind(m->Kind())) return nullptr;
    const MaterialPropertyBlock& b = r.PropertyBlock();
    if (b.hasColor || !b.Empty()) return nullptr;
    if (r.Object().AnyScriptUses(kHookWillRender)) return nullptr;
    const auto& mesh = r.GetMesh();
    if (!mesh || mesh->indices.empty() || mesh->positions.empty()) return nullptr;
    return m;
}

bool SameMatrix(const Mat4& a, const Mat4& b) {
    return std::memcmp(&a, &b, sizeof(Mat4)) == 0;
}

// Whether a member is still exactly as it was merged.
bool Unchanged(const StaticMember& m, const StaticBatch& batch) {
    const MeshRenderer* r = m.renderer.Get();
    if (!r || !r->IsActiveAndEnabled()) return false;
    if (r->Object().Layer() != batch.layer || r->castShadows != batch.cast ||
        r->receiveShadows != batch.receive)
        return false;
    if (Batchable(*r) != m.material) return false;
    const auto& mesh = r->GetMesh();
    if (mesh.get() != m.mesh || mesh->Version() != m.meshVersion) return false;
    return SameMatrix(r->GetTransform().LocalToWorld(), m.model);
}

// Appends `mesh` through `model` to `out` (positions and normals in world space); false when its
// indices run past its vertices.
bool AppendWorld(Mesh& out, const Mesh& mesh, const Mat4& model) {
    const size_t n = mesh.positions.size();
    for (uint32_t i : mesh.indices)
        if (i >= n) return false;
    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    const Mat4 inv = model.Inverse();
    const bool hasN = mesh.normals.size() == n, hasUv = mesh.uv.size() == n,
               hasC = mesh.colors.size() == n;
    for (size_t i = 0; i < n; ++i) {
        out.positions.push_back(model.MultiplyPoint3x4(mesh.positions[i]));
        Vec3 nl = hasN ? mesh.normals[i] : Vec3::Up();
        // The inverse transpose keeps normals upright under uneven scale.
        Vec3 nw{inv.m[0][0] * nl.x + inv.m[1][0] * nl.y + inv.m[2][0] * nl.z,
                inv.m[0][1] * nl.x + inv.m[1][1] * nl.y + inv.m[2][1] * nl.z,
                inv.m[0][2] * nl.x + inv.m[1][2] * nl.y + inv.m[2][2] * nl.z};
        out.normals.push_back(nw.Normalized());
        out.uv.push_back(hasUv ? mesh.uv[i] : Vec2{0, 0});
        out.colors.push_back(hasC ? mesh.colors[i] : Color32{255, 255, 255, 255});
    }
    for (uint32_t i : mesh.indices) out.indices.push_back(base + i);
    return true;
}

}  // namespace

bool GlRenderer::Impl::InIntactBatch(const MeshRenderer& r) const {
    if (statics.slot.empty()) return false;
    auto it = statics.slot.find(Ref<MeshRenderer>(const_cast<MeshRenderer*>(&r)).RawId());
    return it != statics.slot.end() && it->second >= 0;
}

void GlRenderer::Impl::ClearStaticBatches() {
    statics.batches.clear();
    statics.spare.clear();
    statics.slot.clear();
    statics.changed.clear();
    statics.loose = -1;
    statics.settled = 0;
}

void GlRenderer::Impl::CheckStaticBatches() {
    for (StaticBatch& batch : statics.batches) {
        if (!batch.mesh) continue;
        bool intact = true;
        for (const StaticMember& m : batch.members) {
            if (Unchanged(m, batch)) continue;
            intact = false;
            if (m.renderer) statics.changed.emplace(m.renderer.RawId(), m.renderer);
        }
        if (intact) continue;
        for (const StaticMember& m : batch.members) statics.slot.erase(m.renderer.RawId());
        statics.Retire(batch);
    }
}

void GlRenderer::Impl::UpdateStaticBatches() {
    if (!statics.enabled) {
        if (!statics.batches.empty() || !statics.slot.empty()) ClearStaticBatches();
        return;
    }
    // Loose: batchable renderers in no batch that have never changed after being grouped.
    const auto& all = MeshRenderer::AllEnabled();
    int loose = 0;
    for (const Ref<MeshRenderer>& ref : all) {
        MeshRenderer* r = ref.Get();
        if (!r || !r->IsActiveAndEnabled() || statics.slot.count(ref.RawId()) ||
            statics.changed.count(ref.RawId()) || !Batchable(*r))
            continue;
        ++loose;
    }
    if (loose != statics.loose) {
        statics.loose = loose;
        statics.settled = 0;
        return;
    }
    if (loose == 0 || ++statics.settled < kSettleFrames) return;
    statics.settled = 0;

    // Drop the broken batches, then group the loose renderers by material, layer, shadow flags
    // and ground cell.
    std::erase_if(statics.batches, [](const StaticBatch& b) { return !b.mesh; });
    auto& entries = statics.grouping;
    entries.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        MeshRenderer* r = all[i].Get();
        if (!r || !r->IsActiveAndEnabled() || statics.slot.count(all[i].RawId()) ||
            statics.changed.count(all[i].RawId()))
            continue;
        const Material* mat = Batchable(*r);
        if (!mat) continue;
        Bounds b = r->WorldBounds();
        entries.push_back({{mat, r->Object().Layer(), r->castShadows, r->receiveShadows,
                            static_cast<int>(std::floor(b.center.x / kCellSize)),
                            static_cast<int>(std::floor(b.center.z / kCellSize))},
                           i,
                           r});
    }
    // By key, each group in the renderers' order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    for (size_t first = 0, end = 0; first < entries.size(); first = end) {
        end = first + 1;
        size_t vertices = entries[first].renderer->GetMesh()->positions.size();
        while (end < entries.size() && entries[end].key == entries[first].key)
            vertices += entries[end++].renderer->GetMesh()->positions.size();
        const auto& key = entries[first].key;
        if (end - first < 2) {
            statics.slot[Ref<MeshRenderer>(entries[first].renderer).RawId()] = -1;
            continue;
        }
        StaticBatch batch = statics.TakeSpare(vertices);
        batch.material = entries[first].renderer->materials[0].Shared();
        batch.layer = std::get<1>(key);
        batch.cast = std::get<2>(key);
        batch.receive = std::get<3>(key);
        for (size_t e = first; e < end; ++e) {
            MeshRenderer* r = entries[e].renderer;
            const auto& mesh = r->GetMesh();
            Mat4 model = r->GetTransform().LocalToWorld();
            if (batch.mesh->positions.size() + mesh->positions.size() > kMaxBatchVertices ||
                !AppendWorld(*batch.mesh, *mesh, model)) {
                statics.slot[Ref<MeshRenderer>(r).RawId()] = -1;
                continue;
            }
            batch.members.push_back(
                {Ref<MeshRenderer>(r), model, mesh.get(), mesh->Version(), std::get<0>(key)});
        }
        const int index = static_cast<int>(statics.batches.size());
        for (const StaticMember& m : batch.members) statics.slot[m.renderer.RawId()] = index;
        statics.batches.push_back(std::move(batch));
    }
    statics.Reserve();
    // Indices of the batches kept have moved with the erase above.
    for (int i = 0; i < static_cast<int>(statics.batches.size()); ++i)
        for (const StaticMember& m : statics.batches[i].members)
            statics.slot[m.renderer.RawId()] = i;
}

void GlRenderer::Impl::CollectStaticBatches(Camera& cam, PassLists& lists, const Frustum& frustum,
                                            const Frustum* shadowFrustum) {
    for (const StaticBatch& batch : statics.batches) {
        if (!batch.mesh) continue;
        if (!((static_cast<uint32_t>(cam.cullingMask) >> (batch.layer & 31)) & 1u)) continue;
        GpuMesh* gpu = resources.ResolveMesh(batch.mesh);
        if (!gpu) continue;
        const Bounds& b = gpu->bounds;
        bool visible = frustum.Visible(b);
        bool cast = batch.cast && shadowFrustum && CastsIntoView(*shadowFrustum, b);
        if (!visible && !cast) continue;
        ++stats.staticBatchDraws;
        AddItem(lists, gpu, Mat4::Identity(), batch.material, nullptr, b, cast, batch.receive,
                visible);
    }
}

}  // namespace furrow
