/*
 * Runs the window for the current engine, frame by frame. BeginFrame drains events first, then
 * lets SyncEngine settle screen size and full-screen state, so the game's frame starts with both
 * agreed. EndFrame presents what was drawn.
 */
#include "engine/platform/platform.h"

#include "core/engine.h"

namespace furrow {

bool Platform::OpenWindow(const WindowOptions& options) {
    engineId_ = 0;
    return window_.Open(options);
}

void Platform::CloseWindow() {
    window_.Close();
}

bool Platform::BeginFrame() {
    if (!window_.IsOpen()) return false;
    Engine* engine = Engine::HasCurrent() ? &Engine::Current() : nullptr;
    InputState scratch;  // events still drain with no engine, so the window stays responsive
    PumpResult result = window_.PumpEvents(engine ? engine->InputData() : scratch);
    // Toggled before SyncEngine, which then reads the new drawable size and full-screen state in
    // this same frame.
    if (result.toggleFullScreen) window_.ToggleFullScreen();
    if (result.focusChanged && focusHandler_) focusHandler_(window_.HasFocus());
    if (engine) {
        SyncEngine(*engine, result.resized || result.toggleFullScreen);
        if (result.quit) engine->RequestQuit();
        return !engine->QuitRequested();
    }
    return !window_.QuitRequested();
}

void Platform::SyncEngine(Engine& engine, bool resized) {
    const int w = window_.RenderWidth(), h = window_.RenderHeight();
    bool nativeDiffers = engine.Options().screenWidth != w || engine.Options().screenHeight != h;
    // The window's size is tested first, so it wins over the engine's resolution. A new engine
    // with options of 1920 x 1080 on a 1280 x 720 render size is set to 1280 x 720.
    if ((engineId_ != engine.Id() && nativeDiffers) || (resized && window_.FollowsDrawable())) {
        engine.SetNativeScreen(w, h);
    } else if (engine.ScreenWidth() != window_.RenderWidth() ||
               engine.ScreenHeight() != window_.RenderHeight()) {
        window_.SetRenderSize(engine.ScreenWidth(), engine.ScreenHeight());
    }
    engineId_ = engine.Id();
    if (engine.FullScreen() != window_.IsFullScreen())
        engine.SetResolution(engine.ScreenWidth(), engine.ScreenHeight(), window_.IsFullScreen());
}

void Platform::EndFrame() {
    window_.SwapBuffers();
}

}  // namespace furrow
