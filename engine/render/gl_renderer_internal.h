// Internal to the GL renderer: the state of GlRenderer::Impl and the types its jobs share.
//
// Each job has its own file: gl_renderer.cpp (set-up and the frame), gl_frame_target.cpp,
// gl_resource_cache.cpp, gl_culling.cpp (what each camera draws: culling and the terrain's tree
// and detail instances), gl_shadows.cpp (the sun's shadow map), gl_drawing.cpp (programs and the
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
constexpr int kKindCount = 7;  // scene shader kinds with programs (Skybox draws as Unlit on meshes)

struct InstanceData {
    float row[12];
    uint8_t c[4];
};

struct SceneProgram {
    GLuint id = 0;
    bool failed = false;  // built once and refused: the items that need it are not drawn
    GLint uModel, uNormalMatrix, uViewProj, uView, uShadowMatrix, uWind, uTime, uColor, uMainTex,
        uReflectionTex, uShadowMap, uSunDir, uSunColor, uAmbient, uShadowParams, uShadowBias,
        uFogParams, uFogColor, uViewport, uRockColor;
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
};

struct PassLists {
    std::vector<DrawItem> opaque, transparent, casters;
    std::vector<InstanceData> instances;
    void Clear() {
        opaque.clear();
        transparent.clear();
        casters.clear();
        instances.clear();
    }
};

// Static scenery merged per material: renderers that have not changed since they were grouped,
// one world-space mesh per material, layer, shadow flags and ground cell (gl_static_batches.cpp).
struct StaticMember {
    Ref<MeshRenderer> renderer;
    Mat4 model;
    const Mesh* mesh = nullptr;
    uint32_t meshVersion = 0;
    const Material* material = nullptr;
};
struct StaticBatch {
    std::shared_ptr<Mesh> mesh;  // null once broken
    std::shared_ptr<Material> material;
    int layer = 0;
    bool cast = true, receive = true;
    std::vector<StaticMember> members;
};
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
    using Key = std::tuple<const Material*, int, bool, bool, int, int>;
    struct Entry {
        Key key;
        size_t order;
        MeshRenderer* renderer;
    };
    std::vector<Entry> grouping;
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

    // static batching (gl_static_batches.cpp)
    // Once per frame: groups renderers that have stayed as they are since the last grouping.
    void UpdateStaticBatches();
    // Before each top-level pass: breaks every batch one of whose members changed, so that its
    // members draw alone (and right) from this pass on.
    void CheckStaticBatches();
    void CollectStaticBatches(Camera& cam, PassLists& lists, const Frustum& frustum,
                              const Frustum* shadowFrustum);
    bool InIntactBatch(const MeshRenderer& r) const;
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
