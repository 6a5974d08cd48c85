#include "engine/render/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "core/engine_internal.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "core/ui.h"
#include "engine/render/font_atlas.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/graphics.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"
#include "engine/render/terrain_renderer.h"

namespace furrow {

namespace {

constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxCameraNesting = 3;
constexpr int kKindCount = 7;  // scene shader kinds with programs (Skybox draws as Unlit on meshes)

struct SceneVertex {
    float px, py, pz, nx, ny, nz, u, v;
    uint8_t c[4];
};
struct InstanceData {
    float row[12];
    uint8_t c[4];
};
struct UiVertex {
    float x, y, u, v;
    uint8_t c[4];
    float kind, fill, w, h;
};
enum UiShape { kShapePlain = 0, kShapeText = 1, kShapeRounded = 2, kShapeCircle = 3, kShapeStar = 4 };

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    uint32_t version = 0;
    std::weak_ptr<Mesh> owner;
    Bounds bounds;
};

struct GpuTexture {
    GLuint tex = 0, fbo = 0, depth = 0;
    int width = 0, height = 0;
    uint32_t version = 0;
    std::weak_ptr<Texture> owner;
    bool unowned = false;
};

struct SceneProgram {
    GLuint id = 0;
    bool failed = false;  // built once and refused: the items that need it are not drawn
    GLint uModel, uNormalMatrix, uViewProj, uView, uShadowMatrix, uWind, uTime, uColor, uMainTex, uReflectionTex,
        uShadowMap, uSunDir, uSunColor, uAmbient, uShadowParams, uShadowBias, uFogParams, uFogColor, uViewport,
        uRockColor;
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
struct TerrainCache {
    Ref<TerrainRenderer> owner;
    uint32_t version = 0;
    Vec3 origin;
    std::vector<TreeWorld> trees;                  // sorted by prototype
    std::vector<std::pair<int, int>> protoRanges;  // [begin, end) per prototype
    std::vector<std::vector<DetailWorld>> details;
};

struct Plane {
    Vec3 n;
    float d;
};
struct Frustum {
    Plane planes[6];
    bool Visible(const Bounds& b) const {
        for (const Plane& p : planes) {
            float r = std::fabs(p.n.x) * b.extents.x + std::fabs(p.n.y) * b.extents.y + std::fabs(p.n.z) * b.extents.z;
            if (Dot(p.n, b.center) + p.d + r < 0) return false;
        }
        return true;
    }
    bool Visible(Vec3 c, float radius) const {
        for (const Plane& p : planes)
            if (Dot(p.n, c) + p.d + radius < 0) return false;
        return true;
    }
};

Frustum FrustumOf(const Mat4& vp) {
    Frustum f;
    Vec4 r0 = vp.GetRow(0), r1 = vp.GetRow(1), r2 = vp.GetRow(2), r3 = vp.GetRow(3);
    Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        Vec3 n{raw[i].x, raw[i].y, raw[i].z};
        float len = n.Length();
        if (len < 1e-12f) len = 1;
        f.planes[i] = {n / len, raw[i].w / len};
    }
    return f;
}

void Uniform(GLint loc, const Mat4& m) {
    if (loc < 0) return;
    float cm[16];
    m.ToColumnMajor(cm);
    glUniformMatrix4fv(loc, 1, GL_FALSE, cm);
}
void Uniform(GLint loc, Color c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
void Uniform(GLint loc, Vec4 v) {
    if (loc >= 0) glUniform4f(loc, v.x, v.y, v.z, v.w);
}
void Uniform(GLint loc, Vec3 v) {
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}

// Inverse-transpose of the upper 3x3, column-major for glUniformMatrix3fv.
void NormalMatrix(const Mat4& model, float out[9]) {
    Mat4 inv = model.Inverse();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.m[c][r];
}

float Hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return (x & 0xFFFFFF) / 16777216.0f;
}

Color32 ScaleColor(Color32 c, float s, float alpha = 1) {
    auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * s, 0.0f, 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), static_cast<uint8_t>(std::clamp(c.a * alpha, 0.0f, 255.0f))};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct GlRenderer::Impl {
    Engine& engine;
    bool ready = false;
    std::string error;
    RenderStats stats;

    // frame target
    int frameW = 0, frameH = 0, frameSamples = 0;
    GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    int maxSamples = 0;
    int presentW = 0, presentH = 0;
    GLuint presentFbo = 0;

    // resources
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    std::vector<SceneVertex> staging;
    GLuint whiteTex = 0, blackTex = 0, dummyDepthTex = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;

    // programs
    // Shadow reception (none, hard, soft) and fog mode (none, linear, exponential, squared) are
    // compiled in, not branched on: the software rasteriser runs both sides of a branch, so a
    // uniform that switches shadows off would still pay for every shadow-map tap. Variants are
    // built the first time they are drawn.
    static constexpr int kShadowVariants = 3, kFogVariants = 4;
    SceneProgram scene[kKindCount][2][kShadowVariants][kFogVariants];
    SceneProgram depth[2][2];  // [foliage][instanced]
    GLuint skyProgram = 0, skyVao = 0;
    GLint skyInvViewProj = -1, skyCameraPos = -1, skyTop = -1, skyHorizon = -1, skyGround = -1, skySunDir = -1,
          skySunColor = -1;
    GLuint uiProgram = 0, uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLint uiScreen = -1, uiFont = -1;
    size_t uiVboCapacity = 0, uiQuadCapacity = 0;

    // shadows
    int shadowSize = 0;
    GLuint shadowTex = 0, shadowFbo = 0;
    Mat4 shadowMatrix;
    bool shadowActive = false;
    float shadowBias = 0;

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
    int64_t frameIndex = 0;

    // the current pass
    Mat4 view, proj, viewProj;
    Vec3 cameraPos;
    Vec3 sunDir{0, -1, 0};
    Color sunColor{0, 0, 0, 1};
    Vec4 viewport;
    Vec4 shadowParams;

    // UI
    FontAtlas fonts[2][2];  // [bold][large]
    GLuint fontTex[2][2] = {};
    std::vector<UiVertex> uiVerts;
    struct UiBatch {
        GLuint texture;
        int firstQuad, quadCount;
    };
    std::vector<UiBatch> uiBatches;
    std::vector<Canvas*> canvases;
    struct LineSpan {
        size_t begin, end;
        float width;
    };
    std::vector<LineSpan> lines;
    SceneObject* pressedControl = nullptr;

    explicit Impl(Engine& e) : engine(e) {}

    // ---- set-up ----------------------------------------------------------------------------

    static const char* KindDefines(int kind) {
        static const char* kDefines[kKindCount] = {
            "",                          // Lit
            "#define VERTEXCOLOR\n",     // VertexColor
            "#define UNLIT\n",           // Unlit
            "",                          // Transparent
            "#define TERRAIN\n",         // Terrain
            "#define MIRROR\n",          // Mirror
            "#define FOLIAGE\n",         // Foliage
        };
        return kDefines[kind];
    }

    bool BuildSceneVariant(int kind, int inst, int shadows, int fog) {
        SceneProgram& p = scene[kind][inst][shadows][fog];
        std::string defines = std::string(inst ? "#define INSTANCED\n" : "") + "#define SHADOWS " + std::to_string(shadows) +
                              "\n#define FOG_MODE " + std::to_string(fog) + "\n" + KindDefines(kind);
        if (BuildSceneProgram(p, defines, gl::kSceneFragment)) return true;
        p.failed = true;
        return false;
    }

    // The program for an item, built on first use; nullptr when it cannot be built (logged once).
    SceneProgram* SceneVariant(int kind, int inst, int shadows, int fog) {
        SceneProgram& p = scene[kind][inst][shadows][fog];
        if (p.id) return &p;
        if (p.failed) return nullptr;
        if (BuildSceneVariant(kind, inst, shadows, fog)) return &p;
        Log::Error("renderer: a shader variant does not build; what uses it is not drawn: " + error);
        return nullptr;
    }

    bool BuildSceneProgram(SceneProgram& p, const std::string& defines, const char* fragment) {
        p.id = gl::BuildProgram(gl::kSceneVertex, fragment, defines, error);
        if (!p.id) return false;
        auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.uModel = loc("uModel");
        p.uNormalMatrix = loc("uNormalMatrix");
        p.uViewProj = loc("uViewProj");
        p.uView = loc("uView");
        p.uShadowMatrix = loc("uShadowMatrix");
        p.uWind = loc("uWind");
        p.uTime = loc("uTime");
        p.uColor = loc("uColor");
        p.uMainTex = loc("uMainTex");
        p.uReflectionTex = loc("uReflectionTex");
        p.uShadowMap = loc("uShadowMap");
        p.uSunDir = loc("uSunDir");
        p.uSunColor = loc("uSunColor");
        p.uAmbient = loc("uAmbient");
        p.uShadowParams = loc("uShadowParams");
        p.uShadowBias = loc("uShadowBias");
        p.uFogParams = loc("uFogParams");
        p.uFogColor = loc("uFogColor");
        p.uViewport = loc("uViewport");
        p.uRockColor = loc("uRockColor");
        glUseProgram(p.id);
        if (p.uMainTex >= 0) glUniform1i(p.uMainTex, 0);
        if (p.uReflectionTex >= 0) glUniform1i(p.uReflectionTex, 1);
        if (p.uShadowMap >= 0) glUniform1i(p.uShadowMap, 2);
        return true;
    }

    GLuint MakeTexture(int w, int h, const void* rgba, bool linear) {
        GLuint t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    }

    GLuint MakeDepthTexture(int size) {
        GLuint t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        return t;
    }

    bool Init() {
        const GLubyte* version = glGetString(GL_VERSION);
        if (!version) {
            error = "no current GL context";
            return false;
        }
        int major = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        if (glGetError() != GL_NO_ERROR || major < 3) {
            error = std::string("needs OpenGL ES 3, have ") + reinterpret_cast<const char*>(version);
            return false;
        }
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // The plain variants are built now, so a shader that does not compile shows at start.
        for (int k = 0; k < kKindCount; ++k)
            for (int inst = 0; inst < 2; ++inst)
                if (!BuildSceneVariant(k, inst, 0, 0)) return false;
        for (int fol = 0; fol < 2; ++fol)
            for (int inst = 0; inst < 2; ++inst)
                if (!BuildSceneProgram(depth[fol][inst],
                                       std::string(inst ? "#define INSTANCED\n" : "") + (fol ? "#define FOLIAGE\n" : ""),
                                       gl::kDepthFragment))
                    return false;
        skyProgram = gl::BuildProgram(gl::kSkyVertex, gl::kSkyFragment, "", error);
        uiProgram = gl::BuildProgram(gl::kUiVertex, gl::kUiFragment, "", error);
        if (!skyProgram || !uiProgram) return false;
        skyInvViewProj = glGetUniformLocation(skyProgram, "uInvViewProj");
        skyCameraPos = glGetUniformLocation(skyProgram, "uCameraPos");
        skyTop = glGetUniformLocation(skyProgram, "uTopColor");
        skyHorizon = glGetUniformLocation(skyProgram, "uHorizonColor");
        skyGround = glGetUniformLocation(skyProgram, "uGroundColor");
        skySunDir = glGetUniformLocation(skyProgram, "uSunDir");
        skySunColor = glGetUniformLocation(skyProgram, "uSunColor");
        uiScreen = glGetUniformLocation(uiProgram, "uScreen");
        uiFont = glGetUniformLocation(uiProgram, "uFont");
        glGenVertexArrays(1, &skyVao);

        const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
        whiteTex = MakeTexture(1, 1, white, false);
        blackTex = MakeTexture(1, 1, black, false);
        dummyDepthTex = MakeDepthTexture(1);
        glGenBuffers(1, &instanceVbo);

        // UI geometry
        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        glGenBuffers(1, &uiIbo);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, c)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, kind)));
        glBindVertexArray(0);

        // Fonts: a small and a large bake of each weight; text picks the nearest above.
        const char* files[2] = {kFontRegular, kFontBold};
        for (int b = 0; b < 2; ++b) {
            for (int large = 0; large < 2; ++large) {
                FontAtlas& f = fonts[b][large];
                bool baked = false;
                for (int size = large ? 1024 : 512; size <= 4096 && !baked; size *= 2) baked = f.Bake(files[b], large ? 64.0f : 24.0f, size);
                if (!baked) {
                    Log::Warning(std::string("renderer: cannot load font ") + files[b] + "; text is not drawn");
                    continue;
                }
                glGenTextures(1, &fontTex[b][large]);
                glBindTexture(GL_TEXTURE_2D, fontTex[b][large]);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.AtlasSize(), f.AtlasSize(), 0, GL_RED, GL_UNSIGNED_BYTE, f.Pixels().data());
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                glGenerateMipmap(GL_TEXTURE_2D);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            }
        }
        defaultTerrainMaterial = std::make_shared<Material>("Terrain", Color{0.36f, 0.55f, 0.25f, 1});
        defaultTerrainMaterial->SetColor("_RockColor", Color{0.45f, 0.4f, 0.33f, 1});
        passes.resize(kMaxCameraNesting);
        uiVerts.reserve(4096);
        uiBatches.reserve(64);
        lines.reserve(64);
        cameras.reserve(16);
        GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            error = "GL error during set-up: " + std::to_string(err);
            return false;
        }
        return true;
    }

    void Release() {
        auto delTex = [](GLuint& t) {
            if (t) glDeleteTextures(1, &t);
            t = 0;
        };
        for (auto& [_, m] : meshes) FreeMesh(m);
        for (auto& [_, t] : textures) FreeTexture(t);
        meshes.clear();
        textures.clear();
        for (auto& kind : scene)
            for (auto& inst : kind)
                for (auto& shadows : inst)
                    for (auto& p : shadows)
                        if (p.id) glDeleteProgram(p.id);
        for (auto& row : depth)
            for (auto& p : row)
                if (p.id) glDeleteProgram(p.id);
        if (skyProgram) glDeleteProgram(skyProgram);
        if (uiProgram) glDeleteProgram(uiProgram);
        delTex(whiteTex);
        delTex(blackTex);
        delTex(dummyDepthTex);
        delTex(shadowTex);
        for (auto& row : fontTex)
            for (auto& t : row) delTex(t);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
        if (uiVbo) glDeleteBuffers(1, &uiVbo);
        if (uiIbo) glDeleteBuffers(1, &uiIbo);
        if (uiVao) glDeleteVertexArrays(1, &uiVao);
        if (skyVao) glDeleteVertexArrays(1, &skyVao);
        FreeFrame();
    }

    // ---- frame target ----------------------------------------------------------------------

    void FreeFrame() {
        if (frameFbo) glDeleteFramebuffers(1, &frameFbo);
        if (frameColor) glDeleteTextures(1, &frameColor);
        if (frameDepth) glDeleteRenderbuffers(1, &frameDepth);
        if (msaaFbo) glDeleteFramebuffers(1, &msaaFbo);
        if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
        if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
        frameFbo = frameColor = frameDepth = msaaFbo = msaaColor = msaaDepth = 0;
        frameW = frameH = 0;
    }

    void EnsureFrame() {
        int w = std::max(1, engine.ScreenWidth()), h = std::max(1, engine.ScreenHeight());
        int samples = std::min(QualitySettings::Current().antiAliasing, maxSamples);
        if (samples < 2) samples = 0;
        if (w == frameW && h == frameH && samples == frameSamples && frameFbo) return;
        FreeFrame();
        frameW = w;
        frameH = h;
        frameSamples = samples;
        frameColor = MakeTexture(w, h, nullptr, true);
        glGenRenderbuffers(1, &frameDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, frameDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &frameFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
        if (samples) {
            glGenRenderbuffers(1, &msaaColor);
            glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glGenRenderbuffers(1, &msaaDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
            glGenFramebuffers(1, &msaaFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                // No multisampling here after all: draw straight into the frame.
                glDeleteFramebuffers(1, &msaaFbo);
                glDeleteRenderbuffers(1, &msaaColor);
                glDeleteRenderbuffers(1, &msaaDepth);
                msaaFbo = msaaColor = msaaDepth = 0;
                frameSamples = 0;
                maxSamples = 0;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, DrawFbo());
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    GLuint DrawFbo() const { return msaaFbo ? msaaFbo : frameFbo; }

    void ResolveFrame() {
        if (!msaaFbo) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo);
        glBlitFramebuffer(0, 0, frameW, frameH, 0, 0, frameW, frameH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void Present() {
        if (presentW <= 0 || presentH <= 0 || !frameFbo) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, presentFbo);
        glBlitFramebuffer(0, 0, frameW, frameH, 0, 0, presentW, presentH, GL_COLOR_BUFFER_BIT,
                          frameW == presentW && frameH == presentH ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, presentFbo);
    }

    // ---- resources -------------------------------------------------------------------------

    void FreeMesh(GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = {};
    }

    void FreeTexture(GpuTexture& t) {
        if (t.tex) glDeleteTextures(1, &t.tex);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = {};
    }

    GpuMesh* ResolveMesh(const std::shared_ptr<Mesh>& mesh) {
        if (!mesh) return nullptr;
        GpuMesh& g = meshes[mesh.get()];
        if (g.vao && !g.owner.expired() && g.version == mesh->Version()) return g.indexCount ? &g : nullptr;
        if (g.owner.expired() && g.vao) FreeMesh(g);  // a new mesh at a freed one's address
        g.owner = mesh;
        g.version = mesh->Version();
        const Mesh& m = *mesh;
        size_t n = m.positions.size();
        for (uint32_t i : m.indices) {
            if (i >= n) {
                Log::Warning("mesh \"" + m.name + "\": index " + std::to_string(i) + " out of range; not drawn");
                g.indexCount = 0;
                return nullptr;
            }
        }
        staging.resize(n);
        bool hasN = m.normals.size() == n, hasUv = m.uv.size() == n, hasC = m.colors.size() == n;
        for (size_t i = 0; i < n; ++i) {
            SceneVertex& v = staging[i];
            v.px = m.positions[i].x;
            v.py = m.positions[i].y;
            v.pz = m.positions[i].z;
            Vec3 nn = hasN ? m.normals[i] : Vec3::Up();
            v.nx = nn.x;
            v.ny = nn.y;
            v.nz = nn.z;
            v.u = hasUv ? m.uv[i].x : 0;
            v.v = hasUv ? m.uv[i].y : 0;
            Color32 c = hasC ? m.colors[i] : Color32{255, 255, 255, 255};
            v.c[0] = c.r;
            v.c[1] = c.g;
            v.c[2] = c.b;
            v.c[3] = c.a;
        }
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), reinterpret_cast<void*>(offsetof(SceneVertex, px)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), reinterpret_cast<void*>(offsetof(SceneVertex, nx)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), reinterpret_cast<void*>(offsetof(SceneVertex, u)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SceneVertex), reinterpret_cast<void*>(offsetof(SceneVertex, c)));
        } else {
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(SceneVertex)), staging.data(), GL_DYNAMIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                     GL_DYNAMIC_DRAW);
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(m.indices.size() / 3 * 3);
        g.bounds = m.GetBounds();
        return g.indexCount ? &g : nullptr;
    }

    GpuTexture* ResolveTexture(const Texture* texture) {
        if (!texture) return nullptr;
        GpuTexture& g = textures[texture];
        bool stale = !g.unowned && g.tex && g.owner.expired();
        if (g.tex && !stale && g.version == texture->Version()) return &g;
        if (g.tex) FreeTexture(g);
        g.owner = const_cast<Texture*>(texture)->weak_from_this();
        g.unowned = g.owner.expired();
        g.version = texture->Version();
        g.width = texture->Width();
        g.height = texture->Height();
        bool linear = texture->filterMode == FilterMode::Bilinear;
        if (auto* t2 = dynamic_cast<const Texture2D*>(texture)) {
            g.tex = MakeTexture(g.width, g.height, t2->Pixels().data(), linear);
        } else if (auto* rt = dynamic_cast<const RenderTexture*>(texture)) {
            g.tex = MakeTexture(g.width, g.height, nullptr, linear);
            glGenFramebuffers(1, &g.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
            if (rt->DepthBits() > 0) {
                glGenRenderbuffers(1, &g.depth);
                glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
                glRenderbufferStorage(GL_RENDERBUFFER, rt->DepthBits() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                                      g.width, g.height);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
            }
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        return &g;
    }

    void PurgeExpired() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.owner.expired()) {
                FreeMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (!it->second.unowned && it->second.owner.expired()) {
                FreeTexture(it->second);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = terrainCaches.begin(); it != terrainCaches.end();) {
            if (!it->second.owner) it = terrainCaches.erase(it);
            else ++it;
        }
        for (auto it = billboards.begin(); it != billboards.end();) {
            if (it->second.source.expired()) it = billboards.erase(it);
            else ++it;
        }
    }

    // ---- collection ------------------------------------------------------------------------

    void AddItem(PassLists& lists, GpuMesh* gpu, const Mat4& model, const std::shared_ptr<Material>& material,
                 const MaterialPropertyBlock* block, const Bounds& bounds, bool cast, bool receive, bool visible,
                 int instanceOffset = -1, int instanceCount = 0) {
        if (!gpu || !material) return;
        DrawItem item;
        item.gpu = gpu;
        item.model = model;
        item.material = material;
        item.block = block && (block->hasColor || !block->Empty()) ? block : nullptr;
        item.distance = (bounds.center - cameraPos).LengthSquared();
        item.receiveShadows = receive;
        item.instanceOffset = instanceOffset;
        item.instanceCount = instanceCount;
        if (visible) {
            if (material->IsTransparent()) lists.transparent.push_back(item);
            else lists.opaque.push_back(item);
        }
        if (cast && !material->IsTransparent() && material->Kind() != ShaderKind::Mirror) lists.casters.push_back(std::move(item));
    }

    void CollectRenderers(Camera& cam, PassLists& lists, const Frustum& frustum, const Frustum* shadowFrustum) {
        const auto& all = MeshRenderer::AllEnabled();
        for (size_t i = 0; i < all.size(); ++i) {
            MeshRenderer* r = all[i].Get();
            if (!r || !r->IsActiveAndEnabled()) continue;
            SceneObject& o = r->Object();
            if (!((static_cast<uint32_t>(cam.cullingMask) >> (o.Layer() & 31)) & 1u)) continue;
            if (r->materials.empty()) continue;
            GpuMesh* gpu = ResolveMesh(r->GetMesh());
            if (!gpu) continue;
            Mat4 model = o.GetTransform().LocalToWorld();
            Bounds b = TransformBounds(gpu->bounds, model);
            bool visible = frustum.Visible(b);
            bool cast = r->castShadows && shadowFrustum && shadowFrustum->Visible(b);
            if (!visible && !cast) {
                ++stats.objectsCulled;
                continue;
            }
            if (visible && o.AnyScriptUses(kHookWillRender)) {
                Ref<MeshRenderer> keep(r);
                EngineInternal(engine).DispatchWillRender(o, cam);
                if (!keep || !r->IsActiveAndEnabled()) continue;
                gpu = ResolveMesh(r->GetMesh());  // the hook may have swapped the mesh
                model = o.GetTransform().LocalToWorld();
            }
            for (auto& m : r->materials)
                AddItem(lists, gpu, model, m.Shared(), &r->PropertyBlock(), b, cast, r->receiveShadows, visible);
        }
        for (const ImmediateDraw& d : Graphics::Queue()) {
            if (d.camera.RawId() != 0 && d.camera.Get() != &cam) continue;
            if (!((static_cast<uint32_t>(cam.cullingMask) >> (d.layer & 31)) & 1u)) continue;
            GpuMesh* gpu = ResolveMesh(d.mesh);
            if (!gpu) continue;
            Bounds b = TransformBounds(gpu->bounds, d.matrix);
            bool visible = frustum.Visible(b);
            bool cast = d.castShadows && shadowFrustum && shadowFrustum->Visible(b);
            if (!visible && !cast) continue;
            AddItem(lists, gpu, d.matrix, d.material, d.properties, b, cast, d.receiveShadows, visible);
        }
    }

    const std::shared_ptr<Mesh>& BillboardFor(const std::shared_ptr<Mesh>& source) {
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
            int half = source->positions[i].y > b.center.y ? 1 : 0;
            sum[half][0] += source->colors[i].r;
            sum[half][1] += source->colors[i].g;
            sum[half][2] += source->colors[i].b;
            count[half] += 1;
        }
        Color32 c[2];
        for (int h = 0; h < 2; ++h) {
            float k = count[h] > 0 ? 1.0f / count[h] : 0;
            c[h] = count[h] > 0 ? Color32{static_cast<uint8_t>(sum[h][0] * k), static_cast<uint8_t>(sum[h][1] * k),
                                          static_cast<uint8_t>(sum[h][2] * k), 255}
                                : Color32{255, 255, 255, 255};
        }
        for (int q = 0; q < 2; ++q) {
            Vec3 axis = q == 0 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
            Vec3 normal = q == 0 ? Vec3{0, 0, -1} : Vec3{1, 0, 0};
            uint32_t base = static_cast<uint32_t>(mesh->positions.size());
            Vec3 ctr{b.center.x, 0, b.center.z};
            mesh->positions.insert(mesh->positions.end(), {ctr - axis * r + Vec3{0, lo.y, 0}, ctr - axis * r + Vec3{0, hi.y, 0},
                                                           ctr + axis * r + Vec3{0, hi.y, 0}, ctr + axis * r + Vec3{0, lo.y, 0}});
            mesh->normals.insert(mesh->normals.end(), 4, Vec3{0, 1, 0});
            (void)normal;
            mesh->colors.insert(mesh->colors.end(), {c[0], c[1], c[1], c[0]});
            mesh->uv.insert(mesh->uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
            mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        bb.mesh = std::move(mesh);
        return bb.mesh;
    }

    TerrainCache& CacheFor(TerrainRenderer& t) {
        TerrainCache& c = terrainCaches[t.Id()];
        Vec3 origin = t.GetTransform().Position();
        if (c.owner && c.version == t.InstanceVersion() && c.origin == origin) return c;
        c.owner = Ref<TerrainRenderer>(&t);
        c.version = t.InstanceVersion();
        c.origin = origin;
        c.trees.clear();
        Vec3 size = t.Size();
        int protoCount = static_cast<int>(t.treePrototypes.size());
        for (const TreeInstance& ti : t.treeInstances) {
            if (ti.prototypeIndex < 0 || ti.prototypeIndex >= protoCount) continue;
            const auto& proto = t.treePrototypes[ti.prototypeIndex];
            if (!proto.mesh || !proto.material) continue;
            Vec3 p = origin + Vec3{ti.position.x * size.x, ti.position.y * size.y, ti.position.z * size.z};
            if (ti.position.y <= 0) p.y = t.SampleHeight(p);
            Bounds b = proto.mesh->GetBounds();
            float radius = std::max(b.extents.Length() * std::max(ti.widthScale, ti.heightScale), 0.5f);
            c.trees.push_back({p, ti.widthScale, ti.heightScale, ti.rotation, radius, ti.prototypeIndex, ti.color});
        }
        std::stable_sort(c.trees.begin(), c.trees.end(), [](const TreeWorld& a, const TreeWorld& b) { return a.prototype < b.prototype; });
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
            if (res <= 0 || layer.density.size() < static_cast<size_t>(res) * res) continue;
            for (int z = 0; z < res; ++z) {
                for (int x = 0; x < res; ++x) {
                    int count = layer.density[static_cast<size_t>(z) * res + x];
                    for (int k = 0; k < count; ++k) {
                        uint32_t seed = static_cast<uint32_t>((z * res + x) * 16 + k) * 4 + static_cast<uint32_t>(l) * 7919u;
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

    static void WriteInstance(InstanceData& d, Vec3 p, float width, float height, float heading, Color32 c) {
        Mat4 m = Mat4::TRS(p, Quat::Euler(0, heading, 0), {width, height, width});
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) d.row[r * 4 + k] = m.m[r][k];
        d.c[0] = c.r;
        d.c[1] = c.g;
        d.c[2] = c.b;
        d.c[3] = c.a;
    }

    void CollectTerrains(Camera& cam, PassLists& lists, const Frustum& frustum, const Frustum* shadowFrustum) {
        float lod = QualitySettings::Current().lodBias;
        const auto& all = TerrainRenderer::AllEnabled();
        for (size_t i = 0; i < all.size(); ++i) {
            TerrainRenderer* t = all[i].Get();
            if (!t || !t->IsActiveAndEnabled()) continue;
            if (!((static_cast<uint32_t>(cam.cullingMask) >> (t->Object().Layer() & 31)) & 1u)) continue;
            Mat4 model = Mat4::Translate(t->GetTransform().Position());
            if (GpuMesh* surface = ResolveMesh(t->SurfaceMesh())) {
                Bounds b = TransformBounds(surface->bounds, model);
                if (frustum.Visible(b)) {
                    const auto& mat = t->material ? t->material.Shared() : defaultTerrainMaterial;
                    AddItem(lists, surface, model, mat, nullptr, b, false, true, true);
                }
            }
            if (!t->drawTreesAndFoliage) continue;
            TerrainCache& cache = CacheFor(*t);
            float billboardSq = t->treeBillboardDistance * lod;
            billboardSq *= billboardSq;
            float treeSq = t->treeDistance * lod;
            treeSq *= treeSq;
            for (size_t p = 0; p < cache.protoRanges.size() && p < t->treePrototypes.size(); ++p) {
                const TreePrototype& proto = t->treePrototypes[p];
                auto [begin, end] = cache.protoRanges[p];
                if (begin >= end) continue;
                for (int pass = 0; pass < 2; ++pass) {
                    int first = static_cast<int>(lists.instances.size());
                    Bounds groupBounds{cache.trees[begin].position, Vec3{}};
                    for (int k = begin; k < end; ++k) {
                        const TreeWorld& tw = cache.trees[k];
                        float d2 = (tw.position - cameraPos).LengthSquared();
                        bool near = d2 < billboardSq;
                        if ((pass == 0) != near || d2 >= treeSq) continue;
                        if (!frustum.Visible(tw.position + Vec3{0, tw.radius * 0.5f, 0}, tw.radius)) continue;
                        WriteInstance(lists.instances.emplace_back(), tw.position, tw.width, tw.height, tw.heading, tw.color);
                        groupBounds.Encapsulate(tw.position);
                    }
                    int count = static_cast<int>(lists.instances.size()) - first;
                    if (count == 0) continue;
                    const auto& mesh = pass == 0 ? proto.mesh : BillboardFor(proto.mesh);
                    AddItem(lists, ResolveMesh(mesh), Mat4::Identity(), proto.material, nullptr, groupBounds,
                            t->castShadows && shadowFrustum && pass == 0, true, true, first, count);
                }
            }
            float detailSq = t->detailObjectDistance * lod;
            detailSq *= detailSq;
            for (size_t l = 0; l < cache.details.size() && l < t->detailLayers.size(); ++l) {
                const DetailLayer& layer = t->detailLayers[l];
                if (!layer.mesh || !layer.material) continue;
                int first = static_cast<int>(lists.instances.size());
                Bounds groupBounds{cameraPos, Vec3{}};
                for (const DetailWorld& dw : cache.details[l]) {
                    if (dw.keep >= t->detailObjectDensity) continue;
                    if ((dw.position - cameraPos).LengthSquared() >= detailSq) continue;
                    if (!frustum.Visible(dw.position, dw.scale)) continue;
                    WriteInstance(lists.instances.emplace_back(), dw.position, dw.scale, dw.scale, dw.heading, layer.color);
                }
                int count = static_cast<int>(lists.instances.size()) - first;
                if (count) AddItem(lists, ResolveMesh(layer.mesh), Mat4::Identity(), layer.material, nullptr, groupBounds, false, true, true, first, count);
            }
        }
    }

    // ---- shadows ---------------------------------------------------------------------------

    // Fits the sun's shadow box around the camera's view up to the shadow distance.
    bool PrepareShadow(Camera& cam, Light* sun, Frustum& shadowFrustum, Mat4& lightViewProj) {
        const QualityLevel& q = QualitySettings::Current();
        if (!sun || sun->shadows == LightShadows::None || q.shadowResolution <= 0 || sun->shadowStrength <= 0) return false;
        if (shadowSize != q.shadowResolution) {
            if (shadowTex) glDeleteTextures(1, &shadowTex);
            if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
            shadowSize = q.shadowResolution;
            shadowTex = MakeDepthTexture(shadowSize);
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        }
        float farD = std::min(cam.farClip, q.shadowDistance);
        float nearD = cam.nearClip;
        if (farD <= nearD) return false;
        Mat4 camToWorld = view.Inverse();
        Vec3 corners[8];
        int n = 0;
        for (int s = 0; s < 2; ++s) {
            float d = s == 0 ? nearD : farD;
            float hh, hw;
            if (cam.orthographic) {
                hh = cam.orthographicSize;
                hw = hh * cam.Aspect();
            } else {
                hh = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad) * d;
                hw = hh * cam.Aspect();
            }
            for (int k = 0; k < 4; ++k)
                corners[n++] = camToWorld.MultiplyPoint3x4({(k & 1) ? hw : -hw, (k & 2) ? hh : -hh, -d});
        }
        Vec3 center;
        for (auto& c : corners) center += c;
        center /= 8.0f;
        float radius = 0;
        for (auto& c : corners) radius = std::max(radius, Distance(c, center));
        radius = std::ceil(radius);
        Quat rot = Quat::LookRotation(sunDir, std::fabs(sunDir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
        // Snap the centre to whole texels in light space so the map does not shimmer as the camera moves.
        float texel = 2 * radius / shadowSize;
        Vec3 local = rot.Inverse() * center;
        local.x = std::floor(local.x / texel) * texel;
        local.y = std::floor(local.y / texel) * texel;
        center = rot * local;
        Mat4 lightView = Mat4::Scale({1, 1, -1}) * Mat4::TRS(center, rot, Vec3::One()).Inverse();
        float back = std::max(radius, 80.0f);
        Mat4 lightProj = Mat4::Ortho(-radius, radius, -radius, radius, -back, radius);
        lightViewProj = lightProj * lightView;
        shadowFrustum = FrustumOf(lightViewProj);
        Mat4 bias = Mat4::TRS({0.5f, 0.5f, 0.5f}, Quat::Identity(), {0.5f, 0.5f, 0.5f});
        shadowMatrix = bias * lightViewProj;
        shadowBias = sun->shadowBias / (radius + back);
        shadowParams = {sun->shadowStrength, 1.0f / shadowSize, sun->shadows == LightShadows::Soft ? 1.0f : 0.0f, farD};
        return true;
    }

    void DrawShadowMap(PassLists& lists, const Mat4& lightViewProj) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        float time = static_cast<float>(engine.TimeData().gameTime);
        for (const DrawItem& item : lists.casters) {
            bool foliage = item.material->Kind() == ShaderKind::Foliage;
            bool inst = item.instanceCount > 0;
            SceneProgram& p = depth[foliage][inst];
            glUseProgram(p.id);
            if (p.globalsSerial != passSerial) {
                p.globalsSerial = passSerial;
                Uniform(p.uViewProj, lightViewProj);
                Uniform(p.uView, Mat4::Identity());
                Uniform(p.uShadowMatrix, Mat4::Identity());
                if (p.uTime >= 0) glUniform1f(p.uTime, time);
            }
            DrawGeometry(p, item, true);
            ++stats.shadowDrawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    // ---- drawing ---------------------------------------------------------------------------

    void UploadInstances(const PassLists& lists) {
        if (lists.instances.empty()) return;
        size_t bytes = lists.instances.size() * sizeof(InstanceData);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), lists.instances.data());
    }

    void DrawGeometry(SceneProgram& p, const DrawItem& item, bool depthOnly) {
        const Material& mat = *item.material;
        Vec4 wind{0, 0, 0, 0};
        if (!(item.block && item.block->GetVector("_WindDirection", wind))) mat.GetVector("_WindDirection", wind);
        Uniform(p.uWind, wind);
        glBindVertexArray(item.gpu->vao);
        if (item.instanceCount > 0) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            size_t base = static_cast<size_t>(item.instanceOffset) * sizeof(InstanceData);
            for (int r = 0; r < 3; ++r) {
                glEnableVertexAttribArray(4 + r);
                glVertexAttribPointer(4 + r, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + r * 16));
                glVertexAttribDivisor(4 + r, 1);
            }
            glEnableVertexAttribArray(7);
            glVertexAttribPointer(7, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(InstanceData), reinterpret_cast<void*>(base + 48));
            glVertexAttribDivisor(7, 1);
            glDrawElementsInstanced(GL_TRIANGLES, item.gpu->indexCount, GL_UNSIGNED_INT, nullptr, item.instanceCount);
            for (int a = 4; a < 8; ++a) {
                glVertexAttribDivisor(a, 0);
                glDisableVertexAttribArray(a);
            }
            stats.triangles += item.gpu->indexCount / 3 * item.instanceCount;
        } else {
            Uniform(p.uModel, item.model);
            if (!depthOnly && p.uNormalMatrix >= 0) {
                float nm[9];
                NormalMatrix(item.model, nm);
                glUniformMatrix3fv(p.uNormalMatrix, 1, GL_FALSE, nm);
            }
            glDrawElements(GL_TRIANGLES, item.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
            stats.triangles += item.gpu->indexCount / 3;
        }
        ++stats.drawCalls;
    }

    static int FogVariant() {
        if (!RenderSettings::fog) return 0;
        switch (RenderSettings::fogMode) {
            case FogMode::Linear: return 1;
            case FogMode::Exponential: return 2;
            default: return 3;
        }
    }

    void SetPassGlobals(SceneProgram& p) {
        p.globalsSerial = passSerial;
        Uniform(p.uViewProj, viewProj);
        Uniform(p.uView, view);
        Uniform(p.uShadowMatrix, shadowMatrix);
        if (p.uTime >= 0) glUniform1f(p.uTime, static_cast<float>(engine.TimeData().gameTime));
        Uniform(p.uSunDir, sunDir);
        Uniform(p.uSunColor, Vec3{sunColor.r, sunColor.g, sunColor.b});
        Color a = RenderSettings::ambientLight;
        Uniform(p.uAmbient, Vec3{a.r, a.g, a.b});
        Uniform(p.uShadowParams, shadowActive ? shadowParams : Vec4{0, 0, 0, 0});
        if (p.uShadowBias >= 0) glUniform1f(p.uShadowBias, shadowBias);
        Uniform(p.uFogParams, Vec4{static_cast<float>(FogVariant()), RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                                   RenderSettings::fogEndDistance});
        Color f = RenderSettings::fogColor;
        Uniform(p.uFogColor, Vec3{f.r, f.g, f.b});
        Uniform(p.uViewport, viewport);
    }

    GLuint TextureId(Texture* t, GLuint fallback) {
        if (!t) return fallback;
        GpuTexture* g = ResolveTexture(t);
        return g && g->tex ? g->tex : fallback;
    }

    void DrawSceneItem(const DrawItem& item) {
        const Material& mat = *item.material;
        int kind = static_cast<int>(mat.Kind());
        if (kind >= kKindCount) kind = static_cast<int>(ShaderKind::Unlit);
        const bool shadowed = shadowActive && item.receiveShadows && shadowParams.x > 0;
        SceneProgram* variant = SceneVariant(kind, item.instanceCount > 0, shadowed ? (shadowParams.z > 0.5f ? 2 : 1) : 0, FogVariant());
        if (!variant) return;
        SceneProgram& p = *variant;
        glUseProgram(p.id);
        if (p.globalsSerial != passSerial) SetPassGlobals(p);
        const MaterialPropertyBlock* b = item.block;
        Uniform(p.uColor, b && b->hasColor ? b->color : mat.color);
        if (mat.Kind() == ShaderKind::Terrain) {
            Vec4 rock{0.45f, 0.4f, 0.33f, 1};
            if (!(b && b->GetVector("_RockColor", rock))) mat.GetVector("_RockColor", rock);
            Uniform(p.uRockColor, rock);
        }
        Texture* mainTex = b ? b->GetTexture("_MainTex") : nullptr;
        if (!mainTex) mainTex = mat.mainTexture.get();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureId(mainTex, whiteTex));
        if (mat.Kind() == ShaderKind::Mirror) {
            Texture* refl = b ? b->GetTexture("_ReflectionTex") : nullptr;
            if (!refl) refl = mat.GetTexture("_ReflectionTex");
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, TextureId(refl, blackTex));
        }
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, shadowed ? shadowTex : dummyDepthTex);
        if (mat.Kind() == ShaderKind::Foliage) glDisable(GL_CULL_FACE);
        DrawGeometry(p, item, false);
        if (mat.Kind() == ShaderKind::Foliage) glEnable(GL_CULL_FACE);
    }

    void DrawSky(const Camera& cam) {
        const Material* sky = RenderSettings::skybox.get();
        if (!sky) return;
        glUseProgram(skyProgram);
        Uniform(skyInvViewProj, viewProj.Inverse());
        Uniform(skyCameraPos, cameraPos);
        Uniform(skyTop, sky->color);
        Vec4 horizon{0.75f, 0.85f, 0.95f, 1}, ground{0.35f, 0.33f, 0.3f, 1};
        sky->GetVector("_HorizonColor", horizon);
        sky->GetVector("_GroundColor", ground);
        Uniform(skyHorizon, horizon);
        Uniform(skyGround, ground);
        Uniform(skySunDir, sunDir);
        Uniform(skySunColor, Vec3{sunColor.r, sunColor.g, sunColor.b});
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glBindVertexArray(skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
    }

    void RenderCameraPass(Camera& cam) {
        if (nesting >= kMaxCameraNesting) return;
        PassLists& lists = passes[nesting++];
        lists.Clear();
        ++stats.camerasRendered;

        view = cam.WorldToCameraMatrix();
        proj = cam.ProjectionMatrix();
        viewProj = proj * view;
        cameraPos = cam.GetTransform().Position();
        Light* sun = Light::Sun();
        sunDir = sun ? sun->GetTransform().Forward().Normalized() : Vec3{0, -1, 0};
        sunColor = sun ? sun->color * sun->intensity : Color{0, 0, 0, 1};
        Frustum frustum = FrustumOf(viewProj);
        Frustum shadowFrustum;
        Mat4 lightViewProj;
        bool shadows = PrepareShadow(cam, sun, shadowFrustum, lightViewProj);

        CollectRenderers(cam, lists, frustum, shadows ? &shadowFrustum : nullptr);
        CollectTerrains(cam, lists, frustum, shadows ? &shadowFrustum : nullptr);
        // Will-render hooks may have rendered other cameras: this camera's state is set again.
        view = cam.WorldToCameraMatrix();
        proj = cam.ProjectionMatrix();
        viewProj = proj * view;
        cameraPos = cam.GetTransform().Position();
        if (shadows) shadows = PrepareShadow(cam, sun, shadowFrustum, lightViewProj);
        sunDir = sun ? sun->GetTransform().Forward().Normalized() : Vec3{0, -1, 0};
        sunColor = sun ? sun->color * sun->intensity : Color{0, 0, 0, 1};

        UploadInstances(lists);
        ++passSerial;
        shadowActive = shadows && !lists.casters.empty();
        if (shadowActive) DrawShadowMap(lists, lightViewProj);
        ++passSerial;

        // Target
        int w = frameW, h = frameH;
        GLuint fbo = DrawFbo();
        if (cam.targetTexture) {
            GpuTexture* g = ResolveTexture(cam.targetTexture.get());
            fbo = g->fbo;
            w = g->width;
            h = g->height;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        viewport = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        Color bg = cam.backgroundColor;
        switch (cam.clearFlags) {
            case CameraClearFlags::Skybox:
            case CameraClearFlags::SolidColor:
                glClearColor(bg.r, bg.g, bg.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClearFlags::Nothing: break;
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Front faces wind clockwise on screen (the left-handed world's convention).
        glFrontFace(Camera::invertCulling ? GL_CCW : GL_CW);
        glDisable(GL_BLEND);

        // By shader, then front to back (cheap early depth rejection on a software rasteriser).
        std::sort(lists.opaque.begin(), lists.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.material->Kind() != b.material->Kind()) return a.material->Kind() < b.material->Kind();
            return a.distance < b.distance;
        });
        for (const DrawItem& item : lists.opaque) DrawSceneItem(item);
        // The sky goes after the opaque pass at the far plane, so covered pixels are never shaded.
        if (cam.clearFlags == CameraClearFlags::Skybox) DrawSky(cam);

        std::sort(lists.transparent.begin(), lists.transparent.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
        if (!lists.transparent.empty()) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            for (const DrawItem& item : lists.transparent) DrawSceneItem(item);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glBindVertexArray(0);
        lists.Clear();
        --nesting;
    }

    // ---- UI --------------------------------------------------------------------------------

    void UiQuad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 uv0, Vec2 uv1, Vec2 uv2, Vec2 uv3, Color32 c, UiShape kind,
                float fill, float w, float h, GLuint texture) {
        // Shapes ignore the bound texture, so only a change of glyph atlas starts a new batch.
        int quad = static_cast<int>(uiVerts.size() / 4);
        GLuint tex = kind == kShapeText ? texture : 0;
        if (uiBatches.empty()) {
            uiBatches.push_back({tex, quad, 0});
        } else if (tex) {
            UiBatch& b = uiBatches.back();
            if (b.texture == 0) b.texture = tex;
            else if (b.texture != tex) uiBatches.push_back({tex, quad, 0});
        }
        auto push = [&](Vec2 p, Vec2 uv) {
            uiVerts.push_back({p.x, p.y, uv.x, uv.y, {c.r, c.g, c.b, c.a}, static_cast<float>(kind), fill, w, h});
        };
        push(p0, uv0);
        push(p1, uv1);
        push(p2, uv2);
        push(p3, uv3);
        ++uiBatches.back().quadCount;
    }

    void UiRect(const Rect& r, Color32 c, UiShape kind, float uMax = 1, float vMax = 1, float radial = 1) {
        if (c.a == 0 || r.width <= 0 || r.height <= 0) return;
        float x0 = r.x, y0 = r.y, x1 = r.x + r.width * uMax, y1 = r.y + r.height * vMax;
        UiQuad({x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {0, 0}, {0, vMax}, {uMax, vMax}, {uMax, 0}, c, kind, radial,
               r.width, r.height, 0);
    }

    static UiShape ShapeOf(const std::string& sprite) {
        if (sprite.empty()) return kShapePlain;
        if (sprite == "circle" || sprite == "knob") return kShapeCircle;
        if (sprite == "star") return kShapeStar;
        return kShapeRounded;
    }

    int FontIndexFor(float pixelSize) const { return pixelSize > 30 ? 1 : 0; }

    void UiText(std::string_view text, const Rect& r, float pixelSize, Color32 color, TextAlignment align, bool bold,
                bool wrap = true) {
        if (text.empty() || pixelSize < 1 || color.a == 0) return;
        int large = FontIndexFor(pixelSize);
        const FontAtlas& font = fonts[bold][large];
        GLuint tex = fontTex[bold][large];
        if (!font.IsValid() || !tex) return;
        float s = pixelSize / font.PixelHeight();
        float lineHeight = (font.Ascent() - font.Descent() + font.LineGap()) * s;
        float maxW = wrap ? r.width : 1e30f;
        float spaceAdv = font.Glyph(' ').advance * s;
        lines.clear();
        size_t i = 0, lineStart = 0, lastBreak = std::string_view::npos;
        float w = 0, wAtBreak = 0;
        while (i < text.size()) {
            size_t at = i;
            uint32_t cp = NextCodepoint(text, i);
            if (cp == '\n') {
                lines.push_back({lineStart, at, w});
                lineStart = i;
                w = 0;
                lastBreak = std::string_view::npos;
                continue;
            }
            float adv = font.Glyph(cp).advance * s;
            if (cp == ' ') {
                lastBreak = at;
                wAtBreak = w;
            } else if (w + adv > maxW && at > lineStart) {
                if (lastBreak != std::string_view::npos && lastBreak > lineStart) {
                    lines.push_back({lineStart, lastBreak, wAtBreak});
                    lineStart = lastBreak + 1;
                    w = w - wAtBreak - spaceAdv;
                } else {
                    lines.push_back({lineStart, at, w});
                    lineStart = at;
                    w = 0;
                }
                lastBreak = std::string_view::npos;
            }
            w += adv;
        }
        lines.push_back({lineStart, text.size(), w});
        int a = static_cast<int>(align);
        int col = a % 3, row = a / 3;
        float total = lines.size() * lineHeight - font.LineGap() * s;
        float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + total) * 0.5f : r.y + total;
        for (size_t l = 0; l < lines.size(); ++l) {
            const LineSpan& span = lines[l];
            float lw = span.width;
            // Trailing spaces do not count for alignment.
            for (size_t k = span.end; k > span.begin && text[k - 1] == ' '; --k) lw -= spaceAdv;
            float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - lw) * 0.5f : r.x + r.width - lw;
            float baseline = std::round(top - font.Ascent() * s - l * lineHeight);
            x = std::round(x);
            size_t k = span.begin;
            while (k < span.end) {
                uint32_t cp = NextCodepoint(text, k);
                const GlyphQuad& g = font.Glyph(cp);
                if (cp != ' ') {
                    float gx0 = x + g.x0 * s, gx1 = x + g.x1 * s, gy0 = baseline + g.y0 * s, gy1 = baseline + g.y1 * s;
                    UiQuad({gx0, gy0}, {gx0, gy1}, {gx1, gy1}, {gx1, gy0}, {g.u0, g.v0}, {g.u0, g.v1}, {g.u1, g.v1},
                           {g.u1, g.v0}, color, kShapeText, 1, gx1 - gx0, gy1 - gy0, tex);
                }
                x += g.advance * s;
            }
        }
    }

    static Color32 ToC32(Color c) { return ToColor32(c); }

    Color ControlTint(const Selectable& s) const {
        if (!s.IsUsable()) return {0.62f, 0.62f, 0.62f, 0.65f};
        if (pressedControl == &s.Object()) return {0.75f, 0.75f, 0.75f, 1};
        return Color::White();
    }

    void DrawUiObject(SceneObject& o, float scale) {
        if (!o.IsActiveInHierarchy()) return;
        Rect r = ui::ScreenRect(o);
        const Selectable* selectable = o.GetComponent<Selectable>();
        Color tint = selectable ? ControlTint(*selectable) : Color::White();
        if (const Image* img = o.GetComponent<Image>(); img && img->IsEnabled()) {
            Color c = img->color * tint;
            float fill = Mathf::Clamp01(img->fillAmount);
            UiShape shape = ShapeOf(img->sprite);
            switch (img->fillMethod) {
                case FillMethod::None: UiRect(r, ToC32(c), shape); break;
                case FillMethod::Horizontal: UiRect(r, ToC32(c), shape, fill, 1); break;
                case FillMethod::Vertical: UiRect(r, ToC32(c), shape, 1, fill); break;
                case FillMethod::Radial360: UiRect(r, ToC32(c), shape, 1, 1, fill); break;
            }
        }
        if (auto* s = dynamic_cast<const Slider*>(selectable); s && s->IsEnabled()) {
            float t = s->NormalizedValue();
            float th = std::max(4.0f, r.height * 0.3f);
            Rect track{r.x, r.y + (r.height - th) * 0.5f, r.width, th};
            UiRect(track, ScaleColor({70, 74, 82, 230}, 1, tint.a), kShapeRounded);
            Rect fill{track.x, track.y, track.width * t, track.height};
            if (fill.width >= 1) UiRect(fill, ToC32(Color{0.27f, 0.62f, 0.96f, 1} * tint), kShapeRounded);
            float hs = std::max(th * 1.8f, r.height * 0.9f);
            Rect handle{r.x + r.width * t - hs * 0.5f, r.y + (r.height - hs) * 0.5f, hs, hs};
            UiRect(handle, ToC32(Color{0.96f, 0.96f, 0.97f, 1} * tint), kShapeCircle);
        } else if (auto* tg = dynamic_cast<const Toggle*>(selectable); tg && tg->IsEnabled()) {
            float box = std::min(r.height, r.width);
            Rect outer{r.x, r.y + (r.height - box) * 0.5f, box, box};
            UiRect(outer, ToC32(Color{0.95f, 0.95f, 0.95f, 1} * tint), kShapeRounded);
            if (tg->isOn) {
                float m = box * 0.2f;
                Rect inner{outer.x + m, outer.y + m, box - 2 * m, box - 2 * m};
                UiRect(inner, ToC32(Color{0.2f, 0.65f, 0.3f, 1} * tint), kShapeRounded);
            }
        } else if (auto* d = dynamic_cast<const Dropdown*>(selectable); d && d->IsEnabled()) {
            if (!o.GetComponent<Image>()) UiRect(r, ToC32(Color{0.93f, 0.93f, 0.95f, 1} * tint), kShapeRounded);
            float a = std::min(r.height * 0.3f, r.width * 0.2f);
            float cx = r.x + r.width - r.height * 0.5f, cy = r.y + r.height * 0.5f;
            Color32 ac = ToC32(Color{0.2f, 0.2f, 0.22f, 1} * tint);
            UiQuad({cx - a, cy + a * 0.5f}, {cx + a, cy + a * 0.5f}, {cx, cy - a * 0.5f}, {cx, cy - a * 0.5f}, {0, 0},
                   {0, 0}, {0, 0}, {0, 0}, ac, kShapePlain, 1, 1, 1, 0);
            if (!d->captionText && d->value >= 0 && d->value < static_cast<int>(d->options.size())) {
                Rect cr{r.x + r.height * 0.3f, r.y, r.width - r.height * 1.3f, r.height};
                UiText(d->options[d->value], cr, r.height * 0.5f, ac, TextAlignment::MiddleLeft, false, false);
            }
        }
        if (const Text* t = o.GetComponent<Text>(); t && t->IsEnabled()) {
            Color c = t->color;
            if (selectable) c = c * tint;
            // Popups animate by scale: text follows the rect.
            float s = std::max(0.0f, o.GetTransform().LossyScale().y);
            UiText(t->text, r, t->fontSize * scale * s, ToC32(c), t->alignment, t->bold);
        }
        for (Transform* child : o.GetTransform().Children()) {
            SceneObject& co = child->Object();
            if (co.GetComponent<Canvas>()) continue;  // nested canvases draw in their own turn
            DrawUiObject(co, scale);
        }
    }

    void CollectCanvases(Transform& t) {
        SceneObject& o = t.Object();
        if (!o.IsActiveInHierarchy()) return;
        if (Canvas* c = o.GetComponent<Canvas>(); c && c->IsEnabled()) canvases.push_back(c);
        for (Transform* child : t.Children()) CollectCanvases(*child);
    }

    SceneObject* ControlUnderPointer() {
        InputState& in = engine.InputData();
        Vec2 point;
        if (in.TouchCount() > 0) {
            const Touch& t = in.GetTouch(0);
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return nullptr;
            point = t.position;
        } else if (in.GetKey(Key::Mouse0)) {
            point = in.PointerPosition();
        } else {
            return nullptr;
        }
        SceneObject* hit = ui::HitTest(engine, point);
        for (Transform* t = hit ? &hit->GetTransform() : nullptr; t; t = t->Parent())
            if (t->Object().GetComponent<Selectable>()) return &t->Object();
        return nullptr;
    }

    void DrawUi() {
        canvases.clear();
        for (Transform* root : engine.ActiveScene().Roots()) CollectCanvases(*root);
        if (canvases.empty()) return;
        // Insertion sort keeps hierarchy order among equal sort orders and allocates nothing.
        for (size_t i = 1; i < canvases.size(); ++i)
            for (size_t j = i; j > 0 && canvases[j - 1]->sortOrder > canvases[j]->sortOrder; --j)
                std::swap(canvases[j - 1], canvases[j]);
        pressedControl = ControlUnderPointer();
        uiVerts.clear();
        uiBatches.clear();
        for (Canvas* c : canvases) {
            float scale = c->ScaleFactor();
            SceneObject& o = c->Object();
            for (Transform* child : o.GetTransform().Children()) {
                if (child->Object().GetComponent<Canvas>()) continue;
                DrawUiObject(child->Object(), scale);
            }
        }
        if (uiVerts.empty()) return;
        size_t quads = uiVerts.size() / 4;
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        size_t bytes = uiVerts.size() * sizeof(UiVertex);
        if (bytes > uiVboCapacity) {
            uiVboCapacity = std::max(bytes, uiVboCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVerts.data());
        if (quads > uiQuadCapacity) {
            uiQuadCapacity = std::max(quads, uiQuadCapacity * 2);
            std::vector<uint32_t> idx(uiQuadCapacity * 6);
            for (size_t q = 0; q < uiQuadCapacity; ++q) {
                uint32_t b = static_cast<uint32_t>(q * 4);
                uint32_t* p = &idx[q * 6];
                p[0] = b;
                p[1] = b + 1;
                p[2] = b + 2;
                p[3] = b;
                p[4] = b + 2;
                p[5] = b + 3;
            }
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, DrawFbo());
        glViewport(0, 0, frameW, frameH);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(uiProgram);
        glUniform2f(uiScreen, static_cast<float>(frameW), static_cast<float>(frameH));
        glUniform1i(uiFont, 0);
        glActiveTexture(GL_TEXTURE0);
        for (const UiBatch& b : uiBatches) {
            if (!b.quadCount) continue;
            glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTex);
            glDrawElements(GL_TRIANGLES, b.quadCount * 6, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<size_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
            ++stats.drawCalls;
            ++stats.uiDrawCalls;
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glBindVertexArray(0);
    }

    // ---- the frame -------------------------------------------------------------------------

    void Frame() {
        stats = {};
        EnsureFrame();
        ++frameIndex;
        if (frameIndex % 120 == 0) PurgeExpired();
        cameras.clear();
        for (const Ref<Camera>& ref : Camera::AllEnabled()) {
            Camera* c = ref.Get();
            if (c && c->IsActiveAndEnabled()) cameras.push_back(ref);
        }
        for (size_t i = 1; i < cameras.size(); ++i)
            for (size_t j = i; j > 0 && cameras[j - 1]->depth > cameras[j]->depth; --j) std::swap(cameras[j - 1], cameras[j]);
        bool screenTouched = false;
        for (const Ref<Camera>& ref : cameras) {
            Camera* c = ref.Get();  // an earlier camera's hooks may have destroyed it
            if (!c || !c->IsActiveAndEnabled()) continue;
            if (!c->targetTexture) screenTouched = true;
            RenderCameraPass(*c);
        }
        if (!screenTouched) {
            // Nothing drew to the screen: start from black, as an empty scene looks.
            glBindFramebuffer(GL_FRAMEBUFFER, DrawFbo());
            glViewport(0, 0, frameW, frameH);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        DrawUi();
        ResolveFrame();
        Present();
        Graphics::ClearQueue();
    }

    PixelImage Read(GLuint fbo, int w, int h) const {
        PixelImage img;
        if (!fbo || w <= 0 || h <= 0) return img;
        img.width = w;
        img.height = h;
        img.pixels.resize(static_cast<size_t>(w) * h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
        for (auto& p : img.pixels) p.a = 255;
        return img;
    }
};

// ---------------------------------------------------------------------------------------------

GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->ready = impl_->Init();
    if (!impl_->ready) Log::Error("renderer: " + impl_->error);
    else Camera::SetRenderer(this);
}

GlRenderer::~GlRenderer() {
    Camera::SetRenderer(nullptr);
    impl_->Release();
}

bool GlRenderer::IsReady() const { return impl_->ready; }
const std::string& GlRenderer::Error() const { return impl_->error; }
const RenderStats& GlRenderer::Stats() const { return impl_->stats; }
void GlRenderer::Finish() const { glFinish(); }
int GlRenderer::FrameSamples() const { return impl_->frameSamples ? impl_->frameSamples : 1; }

void GlRenderer::Render() {
    if (!impl_->ready) {
        Graphics::ClearQueue();
        return;
    }
    impl_->Frame();
}

void GlRenderer::RenderCamera(Camera& camera) {
    if (!impl_->ready) return;
    if (impl_->nesting == 0) impl_->EnsureFrame();
    impl_->RenderCameraPass(camera);
    if (impl_->nesting == 0 && !camera.targetTexture) impl_->ResolveFrame();
}

void GlRenderer::SetPresentTarget(int width, int height, unsigned framebuffer) {
    impl_->presentW = width;
    impl_->presentH = height;
    impl_->presentFbo = framebuffer;
}

PixelImage GlRenderer::ReadFrame() const { return impl_->Read(impl_->frameFbo, impl_->frameW, impl_->frameH); }

PixelImage GlRenderer::ReadTexture(const RenderTexture& texture) const {
    GpuTexture* g = impl_->ResolveTexture(&texture);
    return g ? impl_->Read(g->fbo, g->width, g->height) : PixelImage{};
}

bool GlRenderer::Screenshot(const std::string& path) const {
    PixelImage img = ReadFrame();
    if (img.Empty()) {
        Log::Warning("screenshot: no frame has been drawn yet");
        return false;
    }
    if (!WritePng(path, img)) {
        Log::Warning("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const PixelImage& image) {
    if (image.Empty()) return false;
    // PNG rows run top-down; the image's run bottom-up.
    const uint8_t* last = reinterpret_cast<const uint8_t*>(image.pixels.data()) + static_cast<size_t>(image.height - 1) * image.width * 4;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, last, -image.width * 4) != 0;
}

}  // namespace furrow
