#include "app/frame_output.h"

#include <filesystem>

#include "core/engine.h"

#ifdef HAVE_FURROW_RENDER
#include "engine/render/gl_renderer.h"
#include "engine/render/null_renderer.h"
#include "engine/render/offscreen_context.h"
#endif

namespace furrow {

std::string ScreenshotFolder(const std::string& prefsPath) {
    std::string folder = std::filesystem::path(prefsPath).parent_path().string();
    return folder.empty() ? "." : folder;
}

struct FrameOutput::Impl {
    Engine* engine = nullptr;
#ifdef HAVE_FURROW_RENDER
    NullRenderer null;
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<GlRenderer> gl;
#endif
    ~Impl() {
#ifdef HAVE_FURROW_RENDER
        if (engine) engine->SetRenderer(nullptr);
        gl.reset();  // while its context is still current
        context.reset();
#endif
    }
};

FrameOutput::FrameOutput() : impl_(std::make_unique<Impl>()) {}
FrameOutput::~FrameOutput() = default;

void FrameOutput::UseNull(Engine& engine) {
    impl_->engine = &engine;
#ifdef HAVE_FURROW_RENDER
    engine.SetRenderer(&impl_->null);
#endif
}

bool FrameOutput::UseOffscreen(Engine& engine) {
#ifdef HAVE_FURROW_RENDER
    impl_->engine = &engine;
    auto context = std::make_unique<OffscreenContext>();
    if (!context->Create()) {
        error_ = "no offscreen GL context: " + context->Error();
        return false;
    }
    impl_->context = std::move(context);
    return UseCurrentContext(engine, 0, 0, 0);
#else
    error_ = "this build has no renderer";
    return false;
#endif
}

bool FrameOutput::UseCurrentContext(Engine& engine, int width, int height, unsigned framebuffer) {
#ifdef HAVE_FURROW_RENDER
    impl_->engine = &engine;
    impl_->gl = std::make_unique<GlRenderer>(engine);
    if (!impl_->gl->IsReady()) {
        error_ = "the GL renderer cannot run here: " + impl_->gl->Error();
        impl_->gl.reset();
        engine.SetRenderer(&impl_->null);
        return false;
    }
    if (width > 0) impl_->gl->SetPresentTarget(width, height, framebuffer);
    engine.SetRenderer(impl_->gl.get());
    return true;
#else
    error_ = "this build has no renderer";
    return false;
#endif
}

void FrameOutput::SetPresentTarget(int width, int height, unsigned framebuffer) {
#ifdef HAVE_FURROW_RENDER
    if (impl_->gl) impl_->gl->SetPresentTarget(width, height, framebuffer);
#endif
}

bool FrameOutput::Screenshot(const std::string& path) const {
#ifdef HAVE_FURROW_RENDER
    return impl_->gl && impl_->gl->Screenshot(path);
#else
    return false;
#endif
}

void FrameOutput::Finish() const {
#ifdef HAVE_FURROW_RENDER
    if (impl_->gl) impl_->gl->Finish();
#endif
}

bool FrameOutput::HasPictures() const {
#ifdef HAVE_FURROW_RENDER
    return impl_->gl != nullptr;
#else
    return false;
#endif
}

int FrameOutput::DrawCalls() const {
#ifdef HAVE_FURROW_RENDER
    return impl_->gl ? impl_->gl->Stats().drawCalls : 0;
#else
    return 0;
#endif
}

}  // namespace furrow
