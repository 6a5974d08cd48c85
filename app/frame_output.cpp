/*
 * Chooses the renderer the engine draws with: a null one, or a GL one in an offscreen or a
 * window's context. The Use methods set it up, and SetDrawing later swaps between the two without
 * destroying either. The engine gets plain pointers to renderers owned here, so it must outlive
 * this object, whose Impl detaches them before freeing them.
 */
#include "app/frame_output.h"

#include <filesystem>

#include "core/engine.h"

#include "engine/render/gl_renderer.h"
#include "engine/render/null_renderer.h"
#include "engine/render/offscreen_context.h"

namespace furrow {

std::string ScreenshotFolder(const std::string& prefsPath) {
    std::string folder = std::filesystem::path(prefsPath).parent_path().string();
    return folder.empty() ? "." : folder;
}

struct FrameOutput::Impl {
    Engine* engine = nullptr;
    NullRenderer null;
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<GlRenderer> gl;
    ~Impl() {
        if (engine) engine->SetRenderer(nullptr);
        gl.reset();  // while its context is still current
        context.reset();
    }
};

FrameOutput::FrameOutput() : impl_(std::make_unique<Impl>()) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it.
FrameOutput::~FrameOutput() = default;

void FrameOutput::UseNull(Engine& engine) {
    impl_->engine = &engine;
    engine.SetRenderer(&impl_->null);
}

bool FrameOutput::UseOffscreen(Engine& engine) {
    impl_->engine = &engine;
    auto context = std::make_unique<OffscreenContext>();
    if (!context->Create()) {
        error_ = "no offscreen GL context: " + context->Error();
        return false;
    }
    impl_->context = std::move(context);
    // A width of 0 leaves the present target unset.
    return UseCurrentContext(engine, 0, 0, 0);
}

bool FrameOutput::UseCurrentContext(Engine& engine, int width, int height, unsigned framebuffer) {
    impl_->engine = &engine;
    impl_->gl = std::make_unique<GlRenderer>(engine);
    if (!impl_->gl->IsReady()) {
        error_ = "the GL renderer cannot run here: " + impl_->gl->Error();
        // Without gl, HasPictures is false and the later drawing calls do nothing.
        impl_->gl.reset();
        engine.SetRenderer(&impl_->null);
        return false;
    }
    if (width > 0) impl_->gl->SetPresentTarget(width, height, framebuffer);
    engine.SetRenderer(impl_->gl.get());
    return true;
}

void FrameOutput::SetPresentTarget(int width, int height, unsigned framebuffer) {
    if (impl_->gl) impl_->gl->SetPresentTarget(width, height, framebuffer);
}

void FrameOutput::SetDrawing(bool on) {
    if (!impl_->gl || !impl_->engine) return;
    // The cast gives both arms a common type, which pointers to two different renderer classes
    // lack.
    impl_->engine->SetRenderer(on ? static_cast<RenderBackend*>(impl_->gl.get()) : &impl_->null);
}

bool FrameOutput::Screenshot(const std::string& path) const {
    // Asks the GL renderer even while drawing is off, when frames go to the null one, so a new
    // picture needs drawing on and a frame played first, as in DemoTour::Shot.
    return impl_->gl && impl_->gl->Screenshot(path);
}

void FrameOutput::Finish() const {
    if (impl_->gl) impl_->gl->Finish();
}

bool FrameOutput::HasPictures() const {
    return impl_->gl != nullptr;
}

int FrameOutput::DrawCalls() const {
    return impl_->gl ? impl_->gl->Stats().drawCalls : 0;
}

}  // namespace furrow
