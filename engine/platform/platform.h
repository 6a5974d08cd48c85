// Platform: the window as the app drives it, one frame at a time, for the current engine.
//
//   platform.OpenWindow(options);
//   while (platform.BeginFrame()) { game.Frame(dt); draw(...); platform.EndFrame(); }
//
// BeginFrame pumps events into Engine::Current()'s input (they apply at that frame's input
// step), toggles full screen on F11, turns a window close into Engine::RequestQuit, reports focus
// changes to the focus handler (the app pauses sound there) and keeps the render size and the
// engine's screen size in step:
// - an engine seen for the first time whose native screen differs from the render size, or a
//   resize while the window follows its drawable size, sets the native screen to the render size
//   (which also resets the resolution to it);
// - a resolution the game asks for (Screen::SetResolution) becomes the window's render size.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/platform/window.h"

namespace furrow {

class Engine;

class Platform {
public:
    bool OpenWindow(const WindowOptions& options);
    void CloseWindow();
    Window& GetWindow() { return window_; }

    // False once the app should stop: the window closed, or the engine asked to quit.
    bool BeginFrame();
    // Presents the frame.
    void EndFrame();

    bool HasFocus() const { return window_.HasFocus(); }
    void SetFocusHandler(std::function<void(bool focused)> handler) {
        focusHandler_ = std::move(handler);
    }

private:
    void SyncEngine(Engine& engine, bool resized);

    Window window_;
    std::function<void(bool)> focusHandler_;
    // The engine last synced, by id: a new engine may be built where the last one was freed.
    uint64_t engineId_ = 0;
};

}  // namespace furrow
