/*
 * Sets up the renderer's GL objects, runs each frame and reads finished pixels back. The
 * constructor runs Init(), and only a renderer that succeeds registers itself for camera draws.
 * Frame() sizes the target, collects and sorts the cameras, runs their passes, draws the UI on
 * top, then resolves and presents. RenderCamera() runs a single camera through the same pass code.
 * ReadFrame() and Screenshot() read the single-sampled frame, so they show what the last resolve
 * left there.
 */
#include "engine/render/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "core/log.h"
#include "engine/render/gl_renderer_internal.h"
#include "engine/render/gl_shaders_internal.h"
#include "engine/render/graphics.h"
#include "engine/render/quality_settings.h"

namespace furrow {

bool GlRenderer::Impl::Init() {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        error = "no current GL context";
        return false;
    }
    int major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    // An older context does not know GL_MAJOR_VERSION: the query raises an error and major stays
    // 0, so the context is rejected.
    if (glGetError() != GL_NO_ERROR || major < 3) {
        error = std::string("needs OpenGL ES 3, have ") + reinterpret_cast<const char*>(version);
        return false;
    }
    QualitySettings::SetSoftwareRasteriser(QualitySettings::IsSoftwareRendererName(
        reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    frame.Init();
    GLint maxTexture = 0, maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    // The smaller limit wins so that one size suits textures and renderbuffers alike: 8192 and
    // 4096 give 4096.
    if (maxTexture > 0 && maxRenderbuffer > 0)
        RenderTexture::SetMaxSize(std::min(maxTexture, maxRenderbuffer));
    // The plain variants are built now, so a shader that does not compile shows at start.
    for (int k = 0; k < kKindCount; ++k)
        for (int inst = 0; inst < 2; ++inst)
            if (!BuildSceneVariant(k, inst, 0, 0, 1)) return false;
    // Four depth programs, one for each pairing of foliage and instancing, which differ only in
    // their defines.
    for (int fol = 0; fol < 2; ++fol)
        for (int inst = 0; inst < 2; ++inst)
            if (!BuildSceneProgram(depth[fol][inst],
                                   std::string(inst ? "#define INSTANCED\n" : "") +
                                       (fol ? "#define FOLIAGE\n" : ""),
                                   gl::kDepthFragment))
                return false;
    if (!BuildSceneProgram(mergedFoliageDepth, "#define FOLIAGE\n#define MERGED\n",
                           gl::kDepthFragment))
        return false;
    skyProgram = gl::BuildProgram(gl::kSkyVertex, gl::kSkyFragment, "", error);
    if (!skyProgram || !ui.Init(error)) return false;
    skyInvViewProj = glGetUniformLocation(skyProgram, "uInvViewProj");
    skyCameraPos = glGetUniformLocation(skyProgram, "uCameraPos");
    skyTop = glGetUniformLocation(skyProgram, "uTopColor");
    skyHorizon = glGetUniformLocation(skyProgram, "uHorizonColor");
    skyGround = glGetUniformLocation(skyProgram, "uGroundColor");
    skySunDir = glGetUniformLocation(skyProgram, "uSunDir");
    skySunColor = glGetUniformLocation(skyProgram, "uSunColor");
    glGenVertexArrays(1, &skyVao);
    resources.Init();
    glGenBuffers(1, &instanceVbo);
    defaultTerrainMaterial = std::make_shared<Material>("Terrain", Color{0.36f, 0.55f, 0.25f, 1});
    defaultTerrainMaterial->SetColor("_RockColor", Color{0.45f, 0.4f, 0.33f, 1});
    passes.resize(kMaxCameraNesting);
    // Room for a busy view from the start: a list that grows mid-drive (the first view over
    // the woods) allocates in that frame.
    for (PassLists& p : passes) {
        p.opaque.reserve(2048);
        p.transparent.reserve(256);
        p.casters.reserve(2048);
        p.instances.reserve(8192);
    }
    cameras.reserve(16);
    // GL keeps an error until it is read, so this one check covers the set-up calls made since the
    // last read.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        error = "GL error during set-up: " + std::to_string(err);
        return false;
    }
    return true;
}

// Also runs after Init() stopped half way, so each name held here is tested before it is deleted.
void GlRenderer::Impl::Release() {
    resources.Release();
    ui.Release();
    for (auto& kind : scene)
        for (auto& inst : kind)
            for (auto& shadows : inst)
                for (auto& fog : shadows)
                    for (auto& p : fog)
                        if (p.id) glDeleteProgram(p.id);
    for (auto& row : depth)
        for (auto& p : row)
            if (p.id) glDeleteProgram(p.id);
    if (mergedFoliageDepth.id) glDeleteProgram(mergedFoliageDepth.id);
    if (skyProgram) glDeleteProgram(skyProgram);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
    if (skyVao) glDeleteVertexArrays(1, &skyVao);
    frame.Free();
}

void GlRenderer::Impl::EnsureFrame() {
    // A 0 × 0 screen still gets a 1 × 1 target, since attachments of zero size would leave the
    // framebuffer incomplete.
    frame.Ensure(std::max(1, engine.ScreenWidth()), std::max(1, engine.ScreenHeight()),
                 QualitySettings::Current().antiAliasing);
}

void GlRenderer::Impl::Frame() {
    stats = {};
    EnsureFrame();
    ++frameIndex;
    if (frameIndex % 120 == 0) {
        resources.PurgeExpired();
        PurgeCollectionCaches();
    }
    resources.CopyFrameLateTextures();
    PrebuildSceneVariants();
    UpdateStaticBatches();
    cameras.clear();
    for (const Ref<Camera>& ref : Camera::AllEnabled()) {
        Camera* c = ref.Get();
        if (c && c->IsActiveAndEnabled()) cameras.push_back(ref);
    }
    // Insertion sort, in place and stable: the strict > leaves cameras of equal depth in the order
    // they were listed. Depths 2, 0, 1 become 0, 2, 1 and then 0, 1, 2.
    for (size_t i = 1; i < cameras.size(); ++i)
        for (size_t j = i; j > 0 && cameras[j - 1]->depth > cameras[j]->depth; --j)
            std::swap(cameras[j - 1], cameras[j]);
    bool screenTouched = false;
    for (const Ref<Camera>& ref : cameras) {
        Camera* c = ref.Get();  // an earlier camera's hooks may have destroyed it
        if (!c || !c->IsActiveAndEnabled()) continue;
        if (!c->targetTexture) screenTouched = true;
        RenderCameraPass(*c);
    }
    if (!screenTouched) {
        // Nothing drew to the screen: start from black, as an empty scene looks.
        glBindFramebuffer(GL_FRAMEBUFFER, frame.DrawFbo());
        glViewport(0, 0, frame.Width(), frame.Height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The UI goes into the same buffer as the screen cameras, after them and before Resolve(), so
    // it lands on top and shares the multisampling.
    int uiCalls = ui.Draw(engine, frame.DrawFbo(), frame.Width(), frame.Height(), resources);
    stats.drawCalls += uiCalls;
    stats.uiDrawCalls += uiCalls;
    frame.Resolve();
    frame.Present();
    // Emptied only after the camera passes, so queued draws are there for them but do not carry
    // over into the next frame.
    Graphics::ClearQueue();
}

// Returns an empty image without a framebuffer or a positive size. The framebuffer must be
// single-sampled, as glReadPixels fails on a multisampled one, and it stays bound afterwards.
PixelImage GlRenderer::Impl::Read(GLuint fbo, int w, int h) const {
    PixelImage img;
    if (!fbo || w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    // Drawing can leave other alpha values in the frame; forcing 255 keeps a saved PNG opaque.
    for (auto& p : img.pixels) p.a = 255;
    return img;
}

GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->ready = impl_->Init();
    if (!impl_->ready)
        Log::Error("renderer: " + impl_->error);
    else
        Camera::SetRenderer(this);
}

GlRenderer::~GlRenderer() {
    // Unregistered first, so cameras no longer hold this renderer when its GL objects are deleted.
    Camera::SetRenderer(nullptr);
    QualitySettings::SetSoftwareRasteriser(false);
    impl_->Release();
}

bool GlRenderer::IsReady() const {
    return impl_->ready;
}
const std::string& GlRenderer::Error() const {
    return impl_->error;
}
const RenderStats& GlRenderer::Stats() const {
    return impl_->stats;
}
void GlRenderer::SetStaticBatching(bool on) {
    impl_->statics.enabled = on;
    if (!on) impl_->ClearStaticBatches();
}
void GlRenderer::SetInstancing(bool on) {
    impl_->instancing = on;
}
void GlRenderer::Finish() const {
    glFinish();
}
int GlRenderer::FrameSamples() const {
    return impl_->frame.Samples() ? impl_->frame.Samples() : 1;
}

void GlRenderer::Render() {
    if (!impl_->ready) {
        // The queue is emptied here too, or draws queued each frame would pile up while nothing
        // renders.
        Graphics::ClearQueue();
        return;
    }
    impl_->Frame();
}

void GlRenderer::RenderCamera(Camera& camera) {
    if (!impl_->ready) return;
    // A resize deletes the old buffers, which must not happen inside a running pass, so only an
    // outermost call sizes the frame. Likewise only an outermost call resolves, and only if it
    // drew to the screen.
    if (impl_->nesting == 0) impl_->EnsureFrame();
    impl_->RenderCameraPass(camera);
    if (impl_->nesting == 0 && !camera.targetTexture) impl_->frame.Resolve();
}

void GlRenderer::SetPresentTarget(int width, int height, unsigned framebuffer) {
    impl_->frame.SetPresentTarget(width, height, framebuffer);
}

PixelImage GlRenderer::ReadFrame() const {
    return impl_->Read(impl_->frame.Fbo(), impl_->frame.Width(), impl_->frame.Height());
}

PixelImage GlRenderer::ReadTexture(const RenderTexture& texture) const {
    GpuTexture* g = impl_->resources.ResolveTexture(&texture);
    return g ? impl_->Read(g->fbo, g->width, g->height) : PixelImage{};
}

bool GlRenderer::Screenshot(const std::string& path) const {
    PixelImage img = ReadFrame();
    // Before the first Ensure() the framebuffer name is 0, so ReadFrame() comes back empty.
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
    const uint8_t* last = reinterpret_cast<const uint8_t*>(image.pixels.data()) +
                          static_cast<size_t>(image.height - 1) * image.width * 4;
    // Starts at the last stored row and steps back with a negative stride, which avoids a flipped
    // copy: for an image 2 wide and 3 high, rows are read from bytes 16, 8 and 0.
    return stbi_write_png(path.c_str(), image.width, image.height, 4, last, -image.width * 4) != 0;
}

}  // namespace furrow
