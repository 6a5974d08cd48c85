// Window: the game's SDL window with an OpenGL ES 3.0 context (desktop GL 3.3 core only when the
// driver refuses ES). No SDL or GL in this header; the renderer reaches the context through
// GlContext / MakeCurrent and draws into ScreenFramebuffer.
//
// Render size: the game renders at RenderWidth × RenderHeight. When that differs from the
// drawable size, the window keeps an offscreen framebuffer of the render size and SwapBuffers
// stretches it over the whole window (as a phone scales a lower resolution to its screen);
// otherwise ScreenFramebuffer is 0, the window's own. Pointer and touch positions arrive in
// render pixels, origin bottom-left.
//
// One window per process, used from the thread that opened it.
#pragma once
#include <string>

#include "core/input.h"
#include "core/math.h"
#include "engine/platform/gamepad_state.h"

namespace furrow {

enum class VsyncMode { Off, On, Adaptive };
// "off" | "on" | "adaptive"; false for anything else.
bool ParseVsyncMode(const std::string& text, VsyncMode& out);
const char* VsyncModeName(VsyncMode mode);

struct WindowOptions {
    std::string title = "Furrow";
    int width = 1280;  // window size in window points
    int height = 720;
    bool fullScreen = false;  // desktop-sized full screen
    bool resizable = true;
    bool hidden = false;  // tests
    VsyncMode vsync = VsyncMode::On;
    int renderWidth = 0;  // 0 × 0: render at the drawable size, following resizes
    int renderHeight = 0;
};

// What one PumpEvents saw, besides the input it queued.
struct PumpResult {
    bool quit = false;
    bool focusChanged = false;
    bool resized = false;
    bool toggleFullScreen = false;  // F11 pressed
};

struct IntSize {
    int width = 0;
    int height = 0;
};

// A display is there to open a window on: DISPLAY or WAYLAND_DISPLAY is set and SDL's video
// starts. Otherwise the app runs offscreen.
bool HasDisplay();

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False (logged) when no window or GL context can be had.
    bool Open(const WindowOptions& options);
    void Close();
    bool IsOpen() const { return window_ != nullptr; }

    // Drains SDL's queue into `input` and the gamepad state; handles controller hot-plug.
    PumpResult PumpEvents(InputState& input);

    void SetFullScreen(bool fullScreen);
    void ToggleFullScreen() { SetFullScreen(!fullScreen_); }
    bool IsFullScreen() const { return fullScreen_; }
    // Returns the mode in force: adaptive falls back to on where the driver lacks it.
    VsyncMode SetVsync(VsyncMode mode);
    VsyncMode Vsync() const { return vsync_; }

    // Renders at width × height from now on; 0 × 0 follows the drawable size again. Sizes below
    // 1 otherwise are refused (logged).
    void SetRenderSize(int width, int height);
    int RenderWidth() const;
    int RenderHeight() const;
    bool FollowsDrawable() const { return renderWidth_ == 0; }
    IntSize WindowSize() const;    // window points (mouse event units)
    IntSize DrawableSize() const;  // pixels of the default framebuffer

    bool HasFocus() const { return hasFocus_; }
    bool QuitRequested() const { return quitRequested_; }
    const GamepadState& Gamepad() const { return gamepad_; }

    void* GlContext() const { return context_; }
    void* NativeHandle() const { return window_; }  // the SDL_Window
    void MakeCurrent();
    bool IsGles() const { return gles_; }
    // The framebuffer the renderer treats as the screen: render-sized, 0 when no scaling is needed.
    unsigned ScreenFramebuffer() const { return fbo_; }
    // Binds ScreenFramebuffer with a viewport of the render size.
    void BindScreen();
    // Fills the screen framebuffer with one colour (for frames drawn without a renderer).
    void Clear(Color color);
    // Stretches the render framebuffer over the window (when there is one), then presents.
    void SwapBuffers();

private:
    struct Gl;
    void OpenFirstGamepad();
    void UpdateTarget();
    void DestroyTarget();

    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    void* pad_ = nullptr;      // SDL_GameController*
    Gl* gl_ = nullptr;
    GamepadState gamepad_;
    VsyncMode vsync_ = VsyncMode::On;
    bool fullScreen_ = false;
    bool hasFocus_ = true;
    bool quitRequested_ = false;
    bool gles_ = true;
    bool padSubsystem_ = false;
    int renderWidth_ = 0, renderHeight_ = 0;  // 0: the drawable size
    unsigned fbo_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
    int fboWidth_ = 0, fboHeight_ = 0;
};

}  // namespace furrow
