// Static batching: the level's scenery is hundreds of small boxes and planes that never move; on
// a software rasteriser each draw costs vertex set-up and binning on the main thread, so those
// that share a shader and texture are merged into one world-space mesh per ground cell (cells
// keep the camera and shadow culling useful), each member's colour baked into its vertices.
// Foliage merges per material, its sway height and phase carried per vertex. A batch is checked
// before every top-level pass and broken as soon as one member moves, changes mesh or material
// or gets a property block; its members then draw alone, and the unchanged ones are grouped
// again once the scene has settled. A member switched off (distance activation, a blinking lamp)
// only leaves a gap: the batch draws the runs of members still on.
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

// What members share a batch by: the lit and unlit shaders with one texture (colours baked),
// or one material (foliage, whose wind is a material property, and colours a byte cannot hold).
enum Share { kShareLit, kShareUnlit, kShareMaterial, kShareFoliage };

bool InByteRange(Color c) {
    for (float v : {c.r, c.g, c.b, c.a})
        if (!(v >= 0 && v <= 1)) return false;
    return true;
}

// The renderer's one material when it can share a batch, else null.
Material* Batchable(const MeshRenderer& r) {
    if (r.materials.size() != 1) return nullptr;
    Material* m = r.materials[0].Get();
    if (!m) return nullptr;
    switch (m->Kind()) {
        case ShaderKind::Lit:
        case ShaderKind::VertexColor:
        case ShaderKind::Unlit:
            break;
        case ShaderKind::Foliage:
            // The sway rides in the texture coordinates, so only untextured foliage merges.
            if (m->mainTexture) return nullptr;
            break;
        default:
            // Transparent and mirror draws need their own order or texture.
            return nullptr;
    }
    const MaterialPropertyBlock& b = r.PropertyBlock();
    if (b.hasColor || !b.Empty()) return nullptr;
    if (r.Object().AnyScriptUses(kHookWillRender)) return nullptr;
    const auto& mesh = r.GetMesh();
    if (!mesh || mesh->indices.empty() || mesh->positions.empty()) return nullptr;
    return m;
}

Share ShareOf(const Material& m) {
    if (m.Kind() == ShaderKind::Foliage) return kShareFoliage;
    if (!InByteRange(m.color)) return kShareMaterial;
    return m.Kind() == ShaderKind::Unlit ? kShareUnlit : kShareLit;
}

// The texture the batch samples: vertex-colour materials sample none.
const Texture* SampledTexture(const Material& m) {
    return m.Kind() == ShaderKind::VertexColor ? nullptr : m.mainTexture.get();
}

// The batch's key part that is neither cell nor flags: the texture or the material.
const void* ShareWhat(const Material& m) {
    Share s = ShareOf(m);
    return s == kShareLit || s == kShareUnlit ? static_cast<const void*>(SampledTexture(m))
                                              : static_cast<const void*>(&m);
}

bool SameMatrix(const Mat4& a, const Mat4& b) {
    return std::memcmp(&a, &b, sizeof(Mat4)) == 0;
}

bool SameColor(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Whether a member that is on is still exactly as it was merged.
bool Unchanged(const StaticMember& m, const StaticBatch& batch) {
    const MeshRenderer* r = m.renderer.Get();
    if (!r) return false;
    if (r->Object().Layer() != batch.layer || r->castShadows != batch.cast ||
        r->receiveShadows != batch.receive)
        return false;
    const Material* mat = Batchable(*r);
    if (mat != m.material || !SameColor(mat->color, m.color) || SampledTexture(*mat) != m.texture)
        return false;
    const auto& mesh = r->GetMesh();
    if (mesh.get() != m.mesh || mesh->Version() != m.meshVersion) return false;
    return SameMatrix(r->GetTransform().LocalToWorld(), m.model);
}

uint8_t Times(uint8_t v, float k) {
    return static_cast<uint8_t>(std::lround(v * k));
}

// Appends `mesh` through `model` to `out` (positions and normals in world space), its colours
// times `bake` when given, and for foliage its sway height and phase in the texture coordinates;
// false when its indices run past its vertices.
bool AppendWorld(Mesh& out, const Mesh& mesh, const Mat4& model, const Color* bake, bool foliage) {
    const size_t n = mesh.positions.size();
    for (uint32_t i : mesh.indices)
        if (i >= n) return false;
    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    const Mat4 inv = model.Inverse();
    const bool hasN = mesh.normals.size() == n, hasUv = mesh.uv.size() == n,
               hasC = mesh.colors.size() == n;
    // The plant's own phase, as the shader takes it from the model matrix's translation.
    const float phase = model.m[0][3] * 0.37f + model.m[2][3] * 0.23f;
    for (size_t i = 0; i < n; ++i) {
        const Vec3 p = mesh.positions[i];
        out.positions.push_back(model.MultiplyPoint3x4(p));
        Vec3 nl = hasN ? mesh.normals[i] : Vec3::Up();
        // The inverse transpose keeps normals upright under uneven scale.
        Vec3 nw{inv.m[0][0] * nl.x + inv.m[1][0] * nl.y + inv.m[2][0] * nl.z,
                inv.m[0][1] * nl.x + inv.m[1][1] * nl.y + inv.m[2][1] * nl.z,
                inv.m[0][2] * nl.x + inv.m[1][2] * nl.y + inv.m[2][2] * nl.z};
        out.normals.push_back(nw.Normalized());
        if (foliage)
            out.uv.push_back({p.y, phase + p.x * 0.5f});
        else
            out.uv.push_back(hasUv ? mesh.uv[i] : Vec2{0, 0});
        Color32 c = hasC ? mesh.colors[i] : Color32{255, 255, 255, 255};
        if (bake)
            c = {Times(c.r, bake->r), Times(c.g, bake->g), Times(c.b, bake->b),
                 Times(c.a, bake->a)};
        out.colors.push_back(c);
    }
    for (uint32_t i : mesh.indices) out.indices.push_back(base + i);
    return true;
}

// Appends the renderer's place in the hierarchy (root by creation, then sibling order) to
// `paths`, so that sorting by it puts the members under one parent (a group switched on and off
// together) next to each other in a batch; the storage is reused from grouping to grouping.
uint32_t AppendHierarchyPath(const MeshRenderer& r, std::vector<uint64_t>& paths) {
    const size_t first = paths.size();
    const Transform* t = &r.GetTransform();
    for (; t->Parent(); t = t->Parent()) paths.push_back(static_cast<uint64_t>(t->SiblingIndex()));
    paths.push_back(t->Object().Id());
    std::reverse(paths.begin() + static_cast<std::ptrdiff_t>(first), paths.end());
    return static_cast<uint32_t>(paths.size() - first);
}

// The members that are on, as runs of consecutive index ranges.
void RefreshRuns(StaticBatch& batch) {
    batch.runs.clear();
    batch.allOn = true;
    bool extend = false;
    for (const StaticMember& m : batch.members) {
        const MeshRenderer* r = m.renderer.Get();
        if (!r->IsActiveAndEnabled()) {
            batch.allOn = extend = false;
            continue;
        }
        if (extend) {
            batch.runs.back().indexCount += m.indexCount;
            batch.runs.back().bounds.Encapsulate(m.bounds);
        } else {
            batch.runs.push_back({m.firstIndex, m.indexCount, m.bounds});
        }
        extend = true;
    }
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
    statics.spareFar.clear();
    statics.slot.clear();
    statics.changed.clear();
    statics.loose = -1;
    statics.settled = 0;
}

void GlRenderer::Impl::BuildFarMesh(StaticBatch& batch, bool bake) {
    if (batch.farMesh) statics.spareFar.push_back(std::move(batch.farMesh));
    Mesh& scratch = statics.farScratch;
    bool differs = false;
    for (const StaticMember& m : batch.members)
        if (FarFormOf(m.renderer->GetMesh(), m.bounds, batch.foliage, scratch) != m.mesh)
            differs = true;
    if (!differs) return;
    if (statics.spareFar.empty()) {
        batch.farMesh = std::make_shared<Mesh>();
        batch.farMesh->name = "static batch from afar";
    } else {
        batch.farMesh = std::move(statics.spareFar.back());
        statics.spareFar.pop_back();
        ClearGeometry(*batch.farMesh);
    }
    for (const StaticMember& m : batch.members) {
        const Mesh* far = FarFormOf(m.renderer->GetMesh(), m.bounds, batch.foliage, scratch);
        if (far)
            AppendWorld(*batch.farMesh, *far, m.model, bake ? &m.color : nullptr, batch.foliage);
    }
}

void GlRenderer::Impl::CheckStaticBatches() {
    for (StaticBatch& batch : statics.batches) {
        if (!batch.mesh) continue;
        bool intact = true;
        for (const StaticMember& m : batch.members) {
            const MeshRenderer* r = m.renderer.Get();
            // A member switched off is not drawn, whatever it does meanwhile; it is checked
            // again once it is back on.
            if (r && !r->IsActiveAndEnabled()) continue;
            if (Unchanged(m, batch)) continue;
            intact = false;
            if (m.renderer) statics.changed.emplace(m.renderer.RawId(), m.renderer);
        }
        if (intact) {
            RefreshRuns(batch);
            continue;
        }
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

    // Drop the broken batches, then group the loose renderers by what they share, layer,
    // shadow flags and ground cell.
    std::erase_if(statics.batches, [](const StaticBatch& b) { return !b.mesh; });
    auto& entries = statics.grouping;
    entries.clear();
    statics.paths.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        MeshRenderer* r = all[i].Get();
        if (!r || !r->IsActiveAndEnabled() || statics.slot.count(all[i].RawId()) ||
            statics.changed.count(all[i].RawId()))
            continue;
        const Material* mat = Batchable(*r);
        if (!mat) continue;
        Bounds b = r->WorldBounds();
        const uint32_t pathFirst = static_cast<uint32_t>(statics.paths.size());
        const uint32_t pathCount = AppendHierarchyPath(*r, statics.paths);
        entries.push_back({{ShareOf(*mat), ShareWhat(*mat), r->Object().Layer(), r->castShadows,
                            r->receiveShadows, static_cast<int>(std::floor(b.center.x / kCellSize)),
                            static_cast<int>(std::floor(b.center.z / kCellSize))},
                           pathFirst,
                           pathCount,
                           i,
                           r});
    }
    // By key, each group in hierarchy order (ties in the renderers' order).
    const uint64_t* paths = statics.paths.data();
    std::sort(entries.begin(), entries.end(), [paths](const auto& a, const auto& b) {
        if (a.key != b.key) return a.key < b.key;
        const uint64_t *pa = paths + a.pathFirst, *pb = paths + b.pathFirst;
        if (std::lexicographical_compare(pa, pa + a.pathCount, pb, pb + b.pathCount)) return true;
        if (std::lexicographical_compare(pb, pb + b.pathCount, pa, pa + a.pathCount)) return false;
        return a.order < b.order;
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
        const Share share = static_cast<Share>(std::get<0>(key));
        const Material& firstMat = *entries[first].renderer->materials[0].Get();
        StaticBatch batch = statics.TakeSpare(vertices);
        if (share == kShareLit || share == kShareUnlit) {
            if (!batch.baked) {
                batch.baked = std::make_shared<Material>();
                batch.baked->name = "static batch";
            }
            batch.baked->SetShader(share == kShareLit ? "Lit" : "Unlit");
            batch.baked->mainTexture =
                SampledTexture(firstMat) ? firstMat.mainTexture : std::shared_ptr<Texture>();
            batch.material = batch.baked;
        } else {
            batch.material = entries[first].renderer->materials[0].Shared();
        }
        batch.layer = std::get<2>(key);
        batch.cast = std::get<3>(key);
        batch.receive = std::get<4>(key);
        batch.foliage = share == kShareFoliage;
        for (size_t e = first; e < end; ++e) {
            MeshRenderer* r = entries[e].renderer;
            const auto& mesh = r->GetMesh();
            const Material* mat = Batchable(*r);
            Mat4 model = r->GetTransform().LocalToWorld();
            const int firstIndex = static_cast<int>(batch.mesh->indices.size());
            const bool bake = share == kShareLit || share == kShareUnlit;
            if (batch.mesh->positions.size() + mesh->positions.size() > kMaxBatchVertices ||
                !AppendWorld(*batch.mesh, *mesh, model, bake ? &mat->color : nullptr,
                             batch.foliage)) {
                statics.slot[Ref<MeshRenderer>(r).RawId()] = -1;
                continue;
            }
            StaticMember& m = batch.members.emplace_back();
            m.renderer = Ref<MeshRenderer>(r);
            m.model = model;
            m.mesh = mesh.get();
            m.meshVersion = mesh->Version();
            m.material = mat;
            m.color = mat->color;
            m.texture = SampledTexture(*mat);
            m.firstIndex = firstIndex;
            m.indexCount = static_cast<int>(batch.mesh->indices.size()) - firstIndex;
            m.bounds = r->WorldBounds();
        }
        BuildFarMesh(batch, share == kShareLit || share == kShareUnlit);
        batch.runs.reserve(batch.members.size());
        RefreshRuns(batch);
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
        if (!batch.mesh || batch.runs.empty()) continue;
        if (!((static_cast<uint32_t>(cam.cullingMask) >> (batch.layer & 31)) & 1u)) continue;
        GpuMesh* gpu = resources.ResolveMesh(batch.mesh);
        if (!gpu) continue;
        // From afar (all members on) the camera draws the far mesh, an empty one nothing; the
        // shadow keeps the whole mesh (a pyramid's shadow would show).
        const bool hasFar = batch.allOn && batch.farMesh;
        GpuMesh* far = hasFar && !batch.farMesh->indices.empty()
                           ? resources.ResolveMesh(batch.farMesh)
                           : nullptr;
        for (const StaticRun& run : batch.runs) {
            const Bounds& b = batch.allOn ? gpu->bounds : run.bounds;
            bool visible = frustum.Visible(b);
            bool cast = batch.cast && shadowFrustum && CastsIntoView(*shadowFrustum, b);
            if (!visible && !cast) continue;
            GpuMesh* seen = hasFar && visible && FarForBatch(b) ? far : gpu;
            GpuMesh* casting = gpu;
            auto push = [&](GpuMesh* mesh, bool forCamera, bool forShadow) {
                if (!mesh || (!forCamera && !forShadow)) return;
                ++stats.staticBatchDraws;
                DrawItem item =
                    MakeItem(mesh, Mat4::Identity(), batch.material, nullptr, b, batch.receive);
                if (!batch.allOn) {
                    item.firstIndex = run.firstIndex;
                    item.indexCount = run.indexCount;
                }
                item.mergedFoliage = batch.foliage;
                PushItem(lists, std::move(item), forShadow, forCamera);
            };
            // One item when camera and shadow draw the same mesh, else one each.
            if (seen == casting) {
                push(seen, visible, cast);
            } else {
                push(seen, visible, false);
                push(casting, false, cast);
            }
        }
    }
}

}  // namespace furrow
