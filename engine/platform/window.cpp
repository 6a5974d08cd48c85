/*
 * Opens an SDL window with a GL context, feeds its events into the input state and presents
 * frames, stretched when the render size differs from the drawable size. Open sets window_,
 * context_ and gl_, and Close releases them; the drawing methods return early without them. Render
 * size changes, full-screen switches and resize events end in UpdateTarget, which decides whether
 * the offscreen framebuffer fbo_ exists. BindScreen, Clear and SwapBuffers then work from fbo_,
 * where 0 stands for the window's own framebuffer.
 */
#include "engine/platform/window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cassert>
#include <cstdlib>

#include "core/log.h"
#include "engine/platform/event_translation.h"

namespace furrow {

// The few GL entry points the window needs itself, loaded through SDL so this target links no
// GL library (ES and desktop GL share these names and enums).
struct Window::Gl {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    PFNGLVIEWPORTPROC viewport = nullptr;
    PFNGLCLEARCOLORPROC clearColor = nullptr;
    PFNGLCLEARPROC clear = nullptr;
    PFNGLGETSTRINGPROC getString = nullptr;

    // Looks each function up by name and needs a current context, which Open has because
    // SDL_GL_CreateContext makes the new one current. A single missing name fails the whole load,
    // so later code calls the pointers without testing them.
    bool Load() {
        auto get = [](const char* name) { return SDL_GL_GetProcAddress(name); };
        genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
        deleteFramebuffers =
            reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
        bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
        deleteRenderbuffers =
            reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
        bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
        renderbufferStorage =
            reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
        framebufferRenderbuffer =
            reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
        checkFramebufferStatus =
            reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
        blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer"));
        viewport = reinterpret_cast<PFNGLVIEWPORTPROC>(get("glViewport"));
        clearColor = reinterpret_cast<PFNGLCLEARCOLORPROC>(get("glClearColor"));
        clear = reinterpret_cast<PFNGLCLEARPROC>(get("glClear"));
        getString = reinterpret_cast<PFNGLGETSTRINGPROC>(get("glGetString"));
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
               deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
               framebufferRenderbuffer && checkFramebufferStatus && blitFramebuffer && viewport &&
               clearColor && clear && getString;
    }
};

namespace {

SDL_Window* AsWindow(void* w) {
    return static_cast<SDL_Window*>(w);
}

}  // namespace

// Matches exact lower-case text. "On" or an empty string returns false and leaves `out` untouched,
// so a default put there beforehand survives.
bool ParseVsyncMode(const std::string& text, VsyncMode& out) {
    if (text == "off")
        out = VsyncMode::Off;
    else if (text == "on")
        out = VsyncMode::On;
    else if (text == "adaptive")
        out = VsyncMode::Adaptive;
    else
        return false;
    return true;
}

const char* VsyncModeName(VsyncMode mode) {
    switch (mode) {
        case VsyncMode::Off:
            return "off";
        case VsyncMode::On:
            return "on";
        case VsyncMode::Adaptive:
            return "adaptive";
    }
    // Reached only by a value outside the enum; every named mode returns from the switch.
    return "on";
}

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset, hence the look at the first character.
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    // An X server refuses a connection now and then (one in a hundred with Xvfb), and SDL then
    // quietly falls back to its offscreen driver: unless a driver was asked for, try again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Sleeps only between attempts, so four failed ones add 30 ms of waiting.
        if (attempt > 0) SDL_Delay(10);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) continue;
        const char* driver = SDL_GetCurrentVideoDriver();
        // Offscreen and dummy drivers show nothing to a person.
        bool visible =
            driver && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
        // SDL counts subsystem starts, so this gives back only the probe's own; Open starts video
        // again for itself.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // A driver that was asked for is taken at its word once video starts: with
        // SDL_VIDEODRIVER=dummy the first successful start returns false, without further
        // attempts.
        if (visible || (requested && *requested)) return visible;
    }
    return false;
}

Window::Window() = default;

Window::~Window() {
    Close();
}

bool Window::Open(const WindowOptions& options) {
    assert(!IsOpen() && "the window is already open");
    // The renderer calls GLES through the system's EGL dispatch, so the window's context must be
    // an EGL one too (on X11 SDL would otherwise make the ES context through GLX, and every draw
    // call of the renderer would go nowhere).
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Like the hint before it, this must be set before SDL loads a GL library, which it does at
    // the latest when the first OpenGL window is made.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Could not start the video system: ") + SDL_GetError());
        return false;
    }
    // Game controllers are optional: a machine without joystick support still gets a window.
    padSubsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // Keeps a full-screen window up when focus moves elsewhere, for example to a window on a
    // second monitor.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // Each axis falls back by itself: 800 x 0 opens a window of 800 x 720.
    int width = options.width > 0 ? options.width : 1280;
    int height = options.height > 0 ? options.height : 720;

    // ES 3.0 first (the renderer's shaders are "#version 300 es"); a desktop 3.3 core context
    // only when the driver refuses ES. The attributes must be set before the window is made.
    struct Attempt {
        int profile, major, minor;
        bool gles;
    };
    for (Attempt attempt : {Attempt{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true},
                            Attempt{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}}) {
        // Starts every attempt from SDL's defaults, so nothing set for the ES attempt leaks into
        // the desktop one.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!window) {
            Log::Warning(std::string("Could not open a window: ") + SDL_GetError());
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            Log::Warning(std::string("The driver refused an OpenGL ") +
                         (attempt.gles ? "ES " : "") + std::to_string(attempt.major) + "." +
                         std::to_string(attempt.minor) + " context: " + SDL_GetError());
            // The window was created under this attempt's attributes, so it goes as well and the
            // next attempt makes its own.
            SDL_DestroyWindow(window);
            continue;
        }
        // Stored only once both window and context exist, so a non-null window_ implies a context.
        window_ = window;
        context_ = context;
        gles_ = attempt.gles;
        break;
    }
    if (!window_) {
        Log::Error("No window with an OpenGL context could be opened.");
        // Close returns at once while window_ is null, so this path has to release the subsystems
        // itself.
        if (padSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    gl_ = new Gl();
    if (!gl_->Load()) {
        Log::Error("The OpenGL context lacks framebuffer functions.");
        // Works even with entry points missing: no render target exists yet, so DestroyTarget
        // returns before it calls any GL function.
        Close();
        return false;
    }
    fullScreen_ = options.fullScreen;
    hasFocus_ = true;
    quitRequested_ = false;
    SetVsync(options.vsync);
    if (options.renderWidth > 0 && options.renderHeight > 0)
        SetRenderSize(options.renderWidth, options.renderHeight);
    OpenFirstGamepad();
    Log::Info(std::string("Window open: ") +
              reinterpret_cast<const char*>(gl_->getString(GL_VERSION)) + ", " +
              std::to_string(RenderWidth()) + " x " + std::to_string(RenderHeight()) + ".");
    return true;
}

// The order matters: GL objects are deleted while their context is current, the context goes
// before its window, and the subsystems stop last. A second call finds window_ null and does
// nothing, which lets the destructor call this unconditionally.
void Window::Close() {
    if (!window_) return;
    if (pad_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad_));
    pad_ = nullptr;
    gamepad_ = GamepadState{};
    MakeCurrent();
    DestroyTarget();
    delete gl_;
    gl_ = nullptr;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(AsWindow(window_));
    context_ = nullptr;
    window_ = nullptr;
    if (padSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    padSubsystem_ = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Holds at most one controller: with one already open this returns at once. Devices that SDL has
// no controller mapping for, or that fail to open, are passed over, and the first that opens is
// kept.
void Window::OpenFirstGamepad() {
    if (!padSubsystem_ || pad_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (!pad) continue;
        pad_ = pad;
        gamepad_ = GamepadState{};
        gamepad_.connected = true;
        // The loop index is only a position in SDL's current device list and can shift as devices
        // come and go. The instance id stays with the device while it is connected, and removal
        // events carry it.
        gamepad_.instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        Log::Info(std::string("Game controller connected: ") +
                  (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "unnamed") + ".");
        return;
    }
}

// Reads until SDL's queue is empty. Controller arrivals and removals are handled here and skip
// TranslateEvent; other events go through it, and the signal it returns updates the window's state
// and the result.
PumpResult Window::PumpEvents(InputState& input) {
    PumpResult result;
    if (!window_) return result;
    IntSize size = WindowSize();
    RenderMapping mapping{size.width, size.height, RenderWidth(), RenderHeight()};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The `which` of this event is a device index, not an instance id, so it is not compared
        // with anything; OpenFirstGamepad scans the list instead.
        if (event.type == SDL_CONTROLLERDEVICEADDED) {
            OpenFirstGamepad();
            continue;
        }
        if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
            // Here `which` is an instance id. Removal of a controller other than the open one
            // changes nothing.
            if (pad_ && event.cdevice.which == gamepad_.instanceId) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(pad_));
                pad_ = nullptr;
                gamepad_ = GamepadState{};
                Log::Info("Game controller disconnected.");
                OpenFirstGamepad();  // another one may still be plugged in
            }
            continue;
        }
        switch (TranslateEvent(event, input, mapping, &gamepad_)) {
            case WindowSignal::Quit:
                quitRequested_ = true;
                result.quit = true;
                break;
            case WindowSignal::FocusLost:
                // Only a real change counts, but one seen earlier in the drain is kept. Lost then
                // gained in one pump leaves hasFocus_ true and focusChanged true, so the caller is
                // still told.
                result.focusChanged |= hasFocus_;
                hasFocus_ = false;
                break;
            case WindowSignal::FocusGained:
                result.focusChanged |= !hasFocus_;
                hasFocus_ = true;
                break;
            case WindowSignal::Resized:
                result.resized = true;
                // Both sizes are read again at once, so pointer events later in the same drain are
                // scaled by the new window size.
                size = WindowSize();
                UpdateTarget();
                mapping = RenderMapping{size.width, size.height, RenderWidth(), RenderHeight()};
                break;
            case WindowSignal::ToggleFullScreen:
                result.toggleFullScreen = true;
                break;
            case WindowSignal::None:
                break;
        }
    }
    return result;
}

void Window::SetFullScreen(bool fullScreen) {
    if (!window_ || fullScreen == fullScreen_) return;
    if (SDL_SetWindowFullscreen(AsWindow(window_),
                                fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Could not switch full screen: ") + SDL_GetError());
        return;
    }
    // Changed only after SDL accepts the switch, so after a failure the same request can be made
    // again instead of being dropped as already done.
    fullScreen_ = fullScreen;
    UpdateTarget();
}

// The swap interval belongs to the current context, hence MakeCurrent first. vsync_ changes only
// when SDL accepts an interval; otherwise the previous mode stays and is returned.
VsyncMode Window::SetVsync(VsyncMode mode) {
    if (!window_) return vsync_;
    MakeCurrent();
    // In SDL, -1 asks for adaptive vsync: a frame that misses the vertical retrace is shown
    // immediately instead of waiting for the next one.
    int interval = mode == VsyncMode::Off ? 0 : (mode == VsyncMode::On ? 1 : -1);
    if (SDL_GL_SetSwapInterval(interval) != 0) {
        if (mode == VsyncMode::Adaptive && SDL_GL_SetSwapInterval(1) == 0) {
            Log::Info("Adaptive vsync is not available here; using vsync on.");
            mode = VsyncMode::On;
        } else {
            Log::Warning(std::string("Could not set vsync ") + VsyncModeName(mode) +
                         (mode == VsyncMode::Adaptive ? " (nor on)" : "") + ": " + SDL_GetError());
            return vsync_;
        }
    }
    vsync_ = mode;
    return vsync_;
}

void Window::SetRenderSize(int width, int height) {
    // Both must be zero to follow the drawable size; 0 x 720 falls to the next test and is
    // refused, leaving the old size in force.
    if (width == 0 && height == 0) {
        renderWidth_ = renderHeight_ = 0;
    } else if (width < 1 || height < 1) {
        Log::Warning("Ignored a render size of " + std::to_string(width) + " by " +
                     std::to_string(height) + ".");
        return;
    } else {
        renderWidth_ = width;
        renderHeight_ = height;
    }
    UpdateTarget();
}

int Window::RenderWidth() const {
    // Asks SDL on every call while following the drawable, so the value tracks resizes; with no
    // window open it is then 0.
    return renderWidth_ > 0 ? renderWidth_ : DrawableSize().width;
}
int Window::RenderHeight() const {
    return renderHeight_ > 0 ? renderHeight_ : DrawableSize().height;
}

IntSize Window::WindowSize() const {
    IntSize size;
    if (window_) SDL_GetWindowSize(AsWindow(window_), &size.width, &size.height);
    return size;
}

IntSize Window::DrawableSize() const {
    IntSize size;
    if (window_) SDL_GL_GetDrawableSize(AsWindow(window_), &size.width, &size.height);
    return size;
}

void Window::MakeCurrent() {
    if (window_) SDL_GL_MakeCurrent(AsWindow(window_), static_cast<SDL_GLContext>(context_));
}

// Drops the target when sizes match, keeps one that already fits, and otherwise builds a new one.
// With a drawable of 1920 x 1080, a render size of 1280 x 720 gets a 1280 x 720 target, while
// following the drawable never needs one.
void Window::UpdateTarget() {
    if (!gl_) return;
    IntSize drawable = DrawableSize();
    int w = RenderWidth(), h = RenderHeight();
    if (w == drawable.width && h == drawable.height) {
        DestroyTarget();
        return;
    }
    if (fbo_ && w == fboWidth_ && h == fboHeight_) return;
    DestroyTarget();
    MakeCurrent();
    gl_->genFramebuffers(1, &fbo_);
    gl_->genRenderbuffers(1, &colorBuffer_);
    gl_->genRenderbuffers(1, &depthBuffer_);
    gl_->bindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    gl_->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl_->bindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    // One buffer holds both depth and stencil, so it is attached once, at the combined attachment
    // point.
    gl_->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl_->bindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 colorBuffer_);
    gl_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                 depthBuffer_);
    if (gl_->checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("Could not make a " + std::to_string(w) + " by " + std::to_string(h) +
                     " render target; drawing at the window's size.");
        DestroyTarget();
        // Going back to 0 makes RenderWidth and RenderHeight report the drawable size, so viewport
        // and pointer mapping match the window's own framebuffer, now in use.
        renderWidth_ = renderHeight_ = 0;
    } else {
        fboWidth_ = w;
        fboHeight_ = h;
    }
    // Leaves the window's framebuffer bound even after building a target, so BindScreen has to run
    // before drawing into it.
    gl_->bindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The three GL names are made and deleted together, so fbo_ alone tells whether a target exists.
// Zeroing them also makes ScreenFramebuffer report the window's own framebuffer.
void Window::DestroyTarget() {
    if (!gl_ || !fbo_) return;
    gl_->deleteFramebuffers(1, &fbo_);
    gl_->deleteRenderbuffers(1, &colorBuffer_);
    gl_->deleteRenderbuffers(1, &depthBuffer_);
    fbo_ = colorBuffer_ = depthBuffer_ = 0;
    fboWidth_ = fboHeight_ = 0;
}

void Window::BindScreen() {
    if (!gl_) return;
    gl_->bindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_->viewport(0, 0, RenderWidth(), RenderHeight());
}

void Window::Clear(Color color) {
    if (!gl_) return;
    BindScreen();
    gl_->clearColor(color.r, color.g, color.b, color.a);
    gl_->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Window::SwapBuffers() {
    if (!window_) return;
    if (fbo_) {
        IntSize drawable = DrawableSize();
        gl_->bindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Covers the whole drawable without keeping proportions: 1280 x 720 on 2560 x 1440 doubles
        // evenly, but on 1280 x 1440 it stretches only vertically. GL permits linear filtering for
        // colour only, and depth and stencil are not needed for presenting.
        gl_->blitFramebuffer(0, 0, fboWidth_, fboHeight_, 0, 0, drawable.width, drawable.height,
                             GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // Restores the target for both reading and drawing; otherwise drawing without a new
        // BindScreen would land in the window's framebuffer.
        gl_->bindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }
    SDL_GL_SwapWindow(AsWindow(window_));
}

}  // namespace furrow
