// Internal to the GL renderer: the state of GlRenderer::Impl and the types its jobs share.
//
// Each job has its own file: gl_renderer.cpp (set-up and the frame), gl_frame_target.cpp,
// gl_resource_cache.cpp, gl_culling.cpp (what each camera draws: culling and the terrain's tree
// and detail instances), gl_static_batches.cpp (merged static scenery), gl_instancing.cpp
// (instanced draws of repeated props), gl_detail_levels.cpp (levels of detail by distance),
// gl_terrain_chunks.cpp, gl_shadows.cpp (the sun's shadow map), gl_drawing.cpp (programs and the
// camera pass), and engine/ui/ui_renderer.cpp (the UI on top). All run on the thread whose
// context is current.
#pragma once
#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/math.h"
#include "engine/render/camera.h"
#include "engine/render/frustum_internal.h"
#include "engine/render/gl_frame_target_internal.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_resource_cache_internal.h"
#include "engine/render/material.h"
#include "engine/render/terrain_renderer.h"
#include "engine/ui/ui_renderer_internal.h"

namespace furrow {

class Light;
class MeshRenderer;

constexpr int kMaxCameraNesting = 3;
constexpr int kKindCount = 8;  // scene shader kinds with programs (Skybox draws as Unlit on meshes)
// The program kind past the material kinds: foliage merged into world space, whose sway height
// and phase ride in the texture coordinates (gl_static_batches.cpp).
constexpr int kMergedFoliageKind = 7;

struct InstanceData {
    float row[12];
    uint8_t c[4];
};

struct SceneProgram {
    GLuint id = 0;
    bool failed = false;  // built once and refused: the items that need it are not drawn
    GLint uModel, uNormalMatrix, uViewProj, uView, uShadowMatrix, uWind, uTime, uColor, uMainTex,
        uReflectionTex, uShadowMap, uSunDir, uSunColor, uAmbient, uShadowParams, uShadowBias,
        uFogParams, uFogColor, uViewport, uRockColor, uExactNormals;
    uint64_t globalsSerial = 0;
};

struct DrawItem {
    GpuMesh* gpu = nullptr;
    Mat4 model;
    std::shared_ptr<Material> material;
    const MaterialPropertyBlock* block = nullptr;
    float distance = 0;
    bool receiveShadows = true;
    int instanceOffset = -1;
    int instanceCount = 0;
    // A part of the mesh's indices (count 0: all of them).
    int firstIndex = 0, indexCount = 0;
    bool mergedFoliage = false;
    bool exactNormals = false;  // instances of any scale (props), not upright plants
};

// A renderer that may share an instanced draw with others of its mesh, material and colour
// (gl_instancing.cpp).
struct InstanceCandidate {
    GpuMesh* gpu = nullptr;
    std::shared_ptr<Material> material;            // held: a later hook may repaint the renderer
    const MaterialPropertyBlock* block = nullptr;  // a colour only, or null
    Mat4 model;
    Bounds bounds;
    bool cast = false, visible = false, receive = true;
};

struct PassLists {
    std::vector<DrawItem> opaque, transparent, casters;
    std::vector<InstanceData> instances;
    std::vector<InstanceCandidate> candidates;
    void Clear() {
        opaque.clear();
        transparent.clear();
        casters.clear();
        instances.clear();
        candidates.clear();
    }
};

// Static scenery merged by what it shares: renderers that have not changed since they were
// grouped, one world-space mesh per shader and texture (or material), layer, shadow flags and
// ground cell (gl_static_batches.cpp).
// Members of different colours share a batch with their colour baked into the vertices; a
// member switched off (its object or renderer) keeps its place and its batch draws the runs of
// members still on.
struct StaticMember {
    Ref<MeshRenderer> renderer;
    Mat4 model;
    const Mesh* mesh = nullptr;
    uint32_t meshVersion = 0;
    const Material* material = nullptr;
    Color color;                       // the material's, as baked
    const Texture* texture = nullptr;  // the material's, as merged
    int firstIndex = 0, indexCount = 0;
    Bounds bounds;
};
struct StaticRun {
    int firstIndex = 0, indexCount = 0;
    Bounds bounds;
};
struct StaticBatch {
    std::shared_ptr<Mesh> mesh;  // null once broken
    std::shared_ptr<Material> material;
    // The batch's own material when colours are baked, kept with the spares for reuse.
    std::shared_ptr<Material> baked;
    int layer = 0;
    bool cast = true, receive = true;
    bool foliage = false;
    std::vector<StaticMember> members;
    // Seen from afar (gl_detail_levels.cpp): null when the near mesh serves; without indices
    // when nothing of the batch is drawn from afar.
    std::shared_ptr<Mesh> farMesh;
    // The members on, as runs of consecutive index ranges (one run spanning the mesh when all
    // are on; none when all are off). Refreshed before every top-level pass.
    std::vector<StaticRun> runs;
    bool allOn = true;
};
// Whether repeated props of this kind are drawn instanced (gl_instancing.cpp).
bool InstanceableKind(ShaderKind k);

// Empties a mesh's vertices and indices, keeping their storage.
void ClearGeometry(Mesh& m);

struct StaticBatches {
    bool enabled = true;
    std::vector<StaticBatch> batches;
    // The maps' nodes come from this pool, so a batch broken and regrouped mid-drive reuses the
    // nodes freed before instead of allocating (gl_static_batch_storage.cpp).
    std::pmr::unsynchronized_pool_resource pool;
    // Renderer → its batch, or -1 for one that has nothing to share a batch with.
    std::pmr::unordered_map<uint64_t, int> slot{&pool};
    // Renderers that moved, were switched off or repainted after being grouped: drawn alone
    // from then on, so a blinking lamp does not regroup its neighbours again and again.
    std::pmr::unordered_map<uint64_t, Ref<MeshRenderer>> changed{&pool};
    int loose = -1, settled = 0;
    // Broken batches' meshes and member lists, kept with their capacity for the next grouping.
    std::vector<StaticBatch> spare;
    // A grouping's renderers with their batch key and place in the renderer list.
    // (share kind, texture or material shared, layer, cast, receive, cell x, cell z)
    using Key = std::tuple<int, const void*, int, bool, bool, int, int>;
    struct Entry {
        Key key;
        // The renderer's place in the hierarchy: `pathCount` values from `pathFirst` in `paths`.
        uint32_t pathFirst, pathCount;
        size_t order;
        MeshRenderer* renderer;
    };
    std::vector<Entry> grouping;
    std::vector<uint64_t> paths;
    // Far meshes of broken batches, and the scratch a far form is built in.
    std::vector<std::shared_ptr<Mesh>> spareFar;
    Mesh farScratch;
    // Empties a broken batch into the spares.
    void Retire(StaticBatch& batch);
    // A batch with an empty mesh (a spare's, with room for `vertices` where one has it).
    StaticBatch TakeSpare(size_t vertices);
    // Room for everything the first grouping made, so later ones allocate nothing.
    void Reserve();
};

struct TreeWorld {
    Vec3 position;
    float width, height, heading, radius;
    int prototype;
    Color32 color;
};
struct DetailWorld {
    Vec3 position;
    float scale, heading, keep;
};
// A square piece of the terrain's surface at three levels of detail (every sample, every second,
// every fourth), in the terrain's own space.
struct TerrainChunk {
    static constexpr int kLevels = 3;
    Bounds bounds;
    std::shared_ptr<Mesh> levels[kLevels];
    int x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // the surface samples it spans, inclusive
    // Per level and vertex: the surface sample it copies and how far below it hangs (skirts),
    // so a height edit is copied in place.
    std::vector<uint32_t> sources[kLevels];
    std::vector<float> drops[kLevels];
    size_t gridVertices[kLevels] = {};  // the grid's vertices come first, then the skirts'
    // Per level: the surface samples edited since the level was last drawn (x0 > x1: none);
    // a level catches up when it is next drawn, so a dent costs one level's upload.
    struct Stale {
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    } stale[kLevels];
};
struct TerrainCache {
    Ref<TerrainRenderer> owner;
    const Mesh* surface = nullptr;
    uint32_t surfaceVersion = 0;
    uint32_t editVersion = 0;  // the surface's last height edit the chunks hold
    float chunkSize = 0;       // metres
    std::vector<TerrainChunk> chunks;
    uint32_t version = 0;
    Vec3 origin;
    std::vector<TreeWorld> trees;                  // sorted by prototype
    std::vector<std::pair<int, int>> protoRanges;  // [begin, end) per prototype
    std::vector<std::vector<DetailWorld>> details;
};

inline void Uniform(GLint loc, const Mat4& m) {
    if (loc < 0) return;
    float cm[16];
    m.ToColumnMajor(cm);
    glUniformMatrix4fv(loc, 1, GL_FALSE, cm);
}
inline void Uniform(GLint loc, Color c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
inline void Uniform(GLint loc, Vec4 v) {
    if (loc >= 0) glUniform4f(loc, v.x, v.y, v.z, v.w);
}
inline void Uniform(GLint loc, Vec3 v) {
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}

// Inverse-transpose of the upper 3x3, column-major for glUniformMatrix3fv.
inline void NormalMatrix(const Mat4& model, float out[9]) {
    Mat4 inv = model.Inverse();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.m[c][r];
}

struct GlRenderer::Impl {
    Engine& engine;
    bool ready = false;
    std::string error;
    RenderStats stats;

    GlFrameTarget frame;
    GlResourceCache resources;
    UiRenderer ui;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;

    // programs
    // Shadow reception (none, hard, soft) and fog mode (none, linear, exponential, squared) are
    // compiled in, not branched on: the software rasteriser runs both sides of a branch, so a
    // uniform that switches shadows off would still pay for every shadow-map tap. Variants are
    // built the first time they are drawn.
    // Materials without a texture get a variant that samples none (a white texel per pixel
    // is still a full texture fetch there).
    static constexpr int kShadowVariants = 3, kFogVariants = 4, kTextureVariants = 2;
    SceneProgram scene[kKindCount][2][kShadowVariants][kFogVariants][kTextureVariants];
    SceneProgram depth[2][2];  // [foliage][instanced]
    SceneProgram mergedFoliageDepth;
    GLuint skyProgram = 0, skyVao = 0;
    GLint skyInvViewProj = -1, skyCameraPos = -1, skyTop = -1, skyHorizon = -1, skyGround = -1,
          skySunDir = -1, skySunColor = -1;

    // shadows
    int shadowSize = 0;
    GLuint shadowTex = 0, shadowFbo = 0;
    Mat4 shadowMatrix;
    bool shadowActive = false;
    float shadowBias = 0;
    // What a caster's shadow can reach: the camera's view up to the shadow distance, and the
    // sweep of a caster's box away from the sun over the depth of the shadow box.
    Frustum shadowReach;
    Vec3 shadowSweep;
    float shadowTexel = 0;  // metres per shadow-map texel

    // per pass
    std::vector<PassLists> passes;
    int nesting = 0;
    uint64_t passSerial = 1;
    std::vector<Ref<Camera>> cameras;
    std::unordered_map<uint64_t, TerrainCache> terrainCaches;
    struct Billboard {
        std::weak_ptr<Mesh> source;
        std::shared_ptr<Mesh> mesh;
    };
    std::unordered_map<const Mesh*, Billboard> billboards;
    std::shared_ptr<Material> defaultTerrainMaterial;
    StaticBatches statics;
    int64_t frameIndex = 0;

    // the current pass
    Mat4 view, proj, viewProj;
    Vec3 cameraPos;
    Vec3 sunDir{0, -1, 0};
    Color sunColor{0, 0, 0, 1};
    Vec4 viewport;
    Vec4 shadowParams;
    bool passWillRender = true;  // the pass sent OnWillRender (a mirror has its reflection)

    explicit Impl(Engine& e) : engine(e) {}

    // set-up and the frame (gl_renderer.cpp)
    bool Init();
    void Release();
    void EnsureFrame();
    void Frame();
    PixelImage Read(GLuint fbo, int w, int h) const;

    // culling and terrain instancing (gl_culling.cpp)
    DrawItem MakeItem(GpuMesh* gpu, const Mat4& model, const std::shared_ptr<Material>& material,
                      const MaterialPropertyBlock* block, const Bounds& bounds, bool receive) const;
    // Into the camera's lists when visible, the casters' when it casts.
    void PushItem(PassLists& lists, DrawItem&& item, bool cast, bool visible);
    void AddItem(PassLists& lists, GpuMesh* gpu, const Mat4& model,
                 const std::shared_ptr<Material>& material, const MaterialPropertyBlock* block,
                 const Bounds& bounds, bool cast, bool receive, bool visible,
                 int instanceOffset = -1, int instanceCount = 0);
    void CollectRenderers(Camera& cam, PassLists& lists, const Frustum& frustum,
                          const Frustum* shadowFrustum);
    const std::shared_ptr<Mesh>& BillboardFor(const std::shared_ptr<Mesh>& source);
    TerrainCache& CacheFor(TerrainRenderer& t);
    // The terrain's surface cut in chunks, rebuilt when the surface mesh changes
    // (gl_terrain_chunks.cpp).
    TerrainCache& ChunksFor(TerrainRenderer& t);
    void CollectTerrainSurface(TerrainRenderer& t, PassLists& lists, const Frustum& frustum);
    // Brings one level of a chunk up to the surface's edits before it is drawn.
    void CatchUpChunkLevel(const Mesh& surface, int n, TerrainChunk& chunk, int level);
    void CollectTerrains(Camera& cam, PassLists& lists, const Frustum& frustum,
                         const Frustum* shadowFrustum);
    // Drops the caches of terrains and tree meshes that are gone.
    void PurgeCollectionCaches();

    // instancing of repeated props (gl_instancing.cpp)
    bool instancing = true;
    // Takes a renderer that can be instanced into the pass's candidates (false: draw it alone).
    bool TakeInstanceCandidate(PassLists& lists, const MeshRenderer& r, GpuMesh* gpu,
                               const Mat4& model, const Bounds& bounds, bool cast, bool visible);
    // Groups the candidates into instanced draws (one alone draws plainly).
    void FlushInstanceCandidates(PassLists& lists);

    // levels of detail (gl_detail_levels.cpp)
    float lodPixelsPerMetre = 1;  // screen pixels of a metre at a metre's distance (or at all)
    bool lodOrthographic = false;
    void PrepareDetailLevels(const Camera& cam);
    // Radius in pixels of a box on the current camera's screen.
    float ScreenRadius(const Bounds& b) const;
    bool TooSmallToSee(const Bounds& b) const;
    // Whether a batch with these bounds draws its far mesh for the camera.
    bool FarForBatch(const Bounds& b) const;
    // Beyond half the shadow distance: the shadow pass takes its cheaper caster set there.
    bool FarCaster(const Bounds& b) const;
    bool CastsFromAfar(const Bounds& b) const;
    // A batch member's far form: null for none, the mesh itself, or a cheaper one in `scratch`.
    const Mesh* FarFormOf(const std::shared_ptr<Mesh>& mesh, const Bounds& world, bool plant,
                          Mesh& scratch);

    // static batching (gl_static_batches.cpp)
    // Once per frame: groups renderers that have stayed as they are since the last grouping.
    void UpdateStaticBatches();
    // Before each top-level pass: breaks every batch one of whose members changed, so that its
    // members draw alone (and right) from this pass on.
    void CheckStaticBatches();
    void CollectStaticBatches(Camera& cam, PassLists& lists, const Frustum& frustum,
                              const Frustum* shadowFrustum);
    bool InIntactBatch(const MeshRenderer& r) const;
    void BuildFarMesh(StaticBatch& batch, bool bake);
    void ClearStaticBatches();

    // shadows (gl_shadows.cpp)
    bool PrepareShadow(Camera& cam, Light* sun, Frustum& shadowFrustum, Mat4& lightViewProj);
    void DrawShadowMap(PassLists& lists, const Mat4& lightViewProj);
    // Whether a caster with these world bounds can put a shadow where the camera sees it.
    bool CastsIntoView(const Frustum& shadowFrustum, const Bounds& b) const;

    // The variants the active scene's materials draw with, built at its first frame (and again
    // after a change of fog or shadow quality): gl_shader_prebuild.cpp.
    struct PrebuildKey {
        const Scene* scene = nullptr;
        int fog = -1, shadows = -1;
    } prebuilt;
    void PrebuildSceneVariants();
    // The fog variant the render settings ask for (0 none, 1 linear, 2 exponential, 3 squared).
    static int FogVariant();

    // programs and drawing (gl_drawing.cpp)
    bool BuildSceneVariant(int kind, int inst, int shadows, int fog, int textured);
    SceneProgram* SceneVariant(int kind, int inst, int shadows, int fog, int textured);
    bool BuildSceneProgram(SceneProgram& p, const std::string& defines, const char* fragment);
    void UploadInstances(const PassLists& lists);
    void DrawGeometry(SceneProgram& p, const DrawItem& item, bool depthOnly);
    void SetPassGlobals(SceneProgram& p);
    void DrawSceneItem(const DrawItem& item);
    void DrawSky(const Camera& cam);
    void RenderCameraPass(Camera& cam);
};

}  // namespace furrow
