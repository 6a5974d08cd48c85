// The real SDL window on the offscreen video driver (an EGL context on Mesa, no display needed),
// and the Platform facade driving a real engine from SDL's own event queue.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "tests/engine/platform/sdl_events.h"
#include "tests/support/scoped_env.h"

namespace furrow {
namespace {

using test::ScopedEnv;
using namespace test::sdl_events;

class OffscreenWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    static WindowOptions Options(int w = 320, int h = 180) {
        WindowOptions options;
        options.width = w;
        options.height = h;
        options.hidden = true;
        options.vsync = VsyncMode::Off;
        return options;
    }
    // One pixel of the bound read framebuffer.
    static std::array<int, 4> ReadPixel(unsigned framebuffer, int x, int y) {
        auto bind =
            reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        auto read = reinterpret_cast<PFNGLREADPIXELSPROC>(SDL_GL_GetProcAddress("glReadPixels"));
        bind(GL_READ_FRAMEBUFFER, framebuffer);
        unsigned char rgba[4] = {};
        read(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    static void Push(const SDL_Event& event) {
        SDL_Event copy = event;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
    }
};

TEST_F(OffscreenWindow, OpensAnEsContextAndScalesTheRenderSizeToTheWindow) {
    Window window;
    ASSERT_TRUE(window.Open(Options()));
    EXPECT_TRUE(window.IsGles());
    ASSERT_NE(window.GlContext(), nullptr);
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(SDL_GL_GetProcAddress("glGetString"));
    std::string version = reinterpret_cast<const char*>(getString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES 3", 0), 0u) << version;

    // At the drawable size the renderer draws straight into the window.
    EXPECT_EQ(window.DrawableSize().width, 320);
    EXPECT_EQ(window.RenderWidth(), 320);
    EXPECT_EQ(window.ScreenFramebuffer(), 0u);

    // A lower render size gets its own target, stretched over the window on swap.
    window.SetRenderSize(160, 90);
    EXPECT_EQ(window.RenderWidth(), 160);
    EXPECT_EQ(window.RenderHeight(), 90);
    ASSERT_NE(window.ScreenFramebuffer(), 0u);
    window.Clear(Color{1, 0, 0, 1});
    EXPECT_EQ(ReadPixel(window.ScreenFramebuffer(), 159, 89), (std::array<int, 4>{255, 0, 0, 255}));
    window.Clear(Color{0, 0, 1, 1});
    window.SwapBuffers();
    // The offscreen driver's surface keeps its pixels across a swap: the far corner is blue too.
    EXPECT_EQ(ReadPixel(0, 319, 179), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(0, 0, 0), (std::array<int, 4>{0, 0, 255, 255}));

    window.SetRenderSize(-5, 10);  // refused, logged
    EXPECT_EQ(window.RenderWidth(), 160);
    window.SetRenderSize(0, 0);  // back to following the window
    EXPECT_EQ(window.ScreenFramebuffer(), 0u);
    EXPECT_TRUE(window.FollowsDrawable());

    EXPECT_EQ(window.SetVsync(VsyncMode::Off), VsyncMode::Off);
    VsyncMode adaptive = window.SetVsync(VsyncMode::Adaptive);  // or on, where the driver lacks it
    EXPECT_NE(adaptive, VsyncMode::Off);
    EXPECT_EQ(window.Vsync(), adaptive);
    window.Close();
    EXPECT_FALSE(window.IsOpen());
    // A second window after the first closed (the app reopens on a mode change).
    ASSERT_TRUE(window.Open(Options(64, 64)));
    EXPECT_EQ(window.RenderWidth(), 64);
}

TEST_F(OffscreenWindow, PlatformFeedsTheEngineAndFollowsItsResolution) {
    Platform platform;
    ASSERT_TRUE(platform.OpenWindow(Options(320, 180)));
    Engine engine(EngineOptions{}, nullptr);
    int focusCalls = 0;
    bool lastFocus = true;
    platform.SetFocusHandler([&](bool focused) {
        ++focusCalls;
        lastFocus = focused;
    });

    // First sight of the engine: its native screen becomes the render size.
    EXPECT_TRUE(platform.BeginFrame());
    EXPECT_EQ(engine.ScreenWidth(), 320);
    EXPECT_EQ(engine.ScreenHeight(), 180);

    Push(KeyEvent(SDL_SCANCODE_SPACE, true));
    const SDL_Event motion = MouseMotion(80, 45);
    Push(motion);
    EXPECT_TRUE(platform.BeginFrame());
    engine.RunFrame(1 / 60.0f);
    EXPECT_TRUE(engine.InputData().GetKeyDown(furrow::Key::Space));
    EXPECT_FLOAT_EQ(engine.InputData().PointerPosition().x, 80);
    EXPECT_FLOAT_EQ(engine.InputData().PointerPosition().y, 135);

    // The game asks for a lower resolution: the window renders at it, and input scales to it.
    engine.SetResolution(160, 90, false);
    platform.BeginFrame();
    EXPECT_EQ(platform.GetWindow().RenderWidth(), 160);
    EXPECT_NE(platform.GetWindow().ScreenFramebuffer(), 0u);
    Push(motion);
    platform.BeginFrame();
    engine.RunFrame(1 / 60.0f);
    EXPECT_FLOAT_EQ(engine.InputData().PointerPosition().x, 40);
    EXPECT_FLOAT_EQ(engine.InputData().PointerPosition().y, 67.5f);
    platform.EndFrame();

    // F11 toggles full screen, and the engine hears of it.
    Push(KeyEvent(SDL_SCANCODE_F11, true));
    platform.BeginFrame();
    EXPECT_TRUE(platform.GetWindow().IsFullScreen());
    EXPECT_TRUE(engine.FullScreen());
    Push(KeyEvent(SDL_SCANCODE_F11, false));
    Push(KeyEvent(SDL_SCANCODE_F11, true));
    platform.BeginFrame();
    EXPECT_FALSE(platform.GetWindow().IsFullScreen());
    EXPECT_EQ(engine.ScreenWidth(), 160);  // the game's resolution survives the toggle

    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    platform.BeginFrame();
    EXPECT_FALSE(platform.HasFocus());
    EXPECT_EQ(focusCalls, 1);
    EXPECT_FALSE(lastFocus);
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));  // reported once
    platform.BeginFrame();
    EXPECT_TRUE(platform.HasFocus());
    EXPECT_EQ(focusCalls, 2);
    EXPECT_TRUE(lastFocus);

    // Closing the window ends the loop through the engine's quit.
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_FALSE(platform.BeginFrame());
    EXPECT_TRUE(engine.QuitRequested());
}

// The app builds a new engine for a new run; one built in the storage the last one was freed
// from is still a new engine, and its native screen still follows the window.
TEST_F(OffscreenWindow, PlatformTellsANewEngineAtTheOldAddressFromTheOld) {
    Platform platform;
    ASSERT_TRUE(platform.OpenWindow(Options(320, 180)));
    std::optional<Engine> engine;
    engine.emplace(EngineOptions{}, nullptr);
    const Engine* first = &*engine;
    platform.BeginFrame();
    EXPECT_EQ(engine->ScreenWidth(), 320);

    engine.reset();
    engine.emplace(EngineOptions{}, nullptr);
    ASSERT_EQ(&*engine, first);
    EXPECT_EQ(engine->ScreenWidth(), 1080);
    platform.BeginFrame();
    EXPECT_EQ(engine->ScreenWidth(), 320);
    EXPECT_EQ(engine->ScreenHeight(), 180);
    EXPECT_EQ(platform.GetWindow().RenderWidth(), 320);
}

// An X server of its own (Xvfb), for as long as it lives.
class XvfbServer {
public:
    XvfbServer() {
        // A display number of this process's own, away from the low numbers other runs (and their
        // servers shutting down, which unlink their socket late) use; the next ones if it is taken.
        for (int attempt = 0; attempt < 8 && display_.empty() && installed_; ++attempt)
            Start(100 + (getpid() * 8 + attempt) % 800);
    }
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Installed() const { return installed_; }
    // ":N", or empty when the server did not come up.
    const std::string& Display() const { return display_; }

private:
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    void Start(int number) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        std::string name = ":" + std::to_string(number);
        const char* argv[] = {"Xvfb", name.c_str(), "-displayfd", fd.c_str(),   "-nolisten",
                              "tcp",  "-screen",    "0",          "320x240x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int spawned =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid_ = 0;
            installed_ = spawned != ENOENT;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients; a taken number ends it.
        std::string written;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') written += c;
        close(fds[0]);
        if (!written.empty())
            display_ = ":" + written;
        else
            Stop();
    }

    pid_t pid_ = 0;
    bool installed_ = true;
    std::string display_;
};

TEST(HasDisplay, NeedsADisplayThatShowsSomething) {
    XvfbServer server;
    if (!server.Installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
    const std::string live = server.Display();
    struct Case {
        const char* display;
        const char* driver;  // SDL_VIDEODRIVER; nullptr leaves the choice to SDL
        bool expected;
    };
    ScopedEnv display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    wayland.Set(nullptr);
    for (Case c :
         {Case{nullptr, "offscreen", false}, Case{"", "x11", false}, Case{":77", "x11", false},
          Case{live.c_str(), "offscreen", false}, Case{live.c_str(), "dummy", false},
          Case{live.c_str(), "x11", true}, Case{live.c_str(), nullptr, true}}) {
        SCOPED_TRACE(testing::Message() << (c.display ? c.display : "(unset)") << " "
                                        << (c.driver ? c.driver : "(unset)"));
        display.Set(c.display);
        driver.Set(c.driver);
        EXPECT_EQ(HasDisplay(), c.expected);
    }
}

}  // namespace
}  // namespace furrow

namespace furrow {
namespace {

// A virtual controller (SDL's own) plugged in and out while the window runs.
TEST_F(OffscreenWindow, GamepadHotPlug) {
    // The hidden test window never has focus, and SDL drops controller events without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    Window window;
    ASSERT_TRUE(window.Open(Options()));
    InputState input;
    window.PumpEvents(input);
    ASSERT_FALSE(window.Gamepad().connected);

    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    window.PumpEvents(input);
    ASSERT_TRUE(window.Gamepad().connected);

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    window.PumpEvents(input);
    EXPECT_TRUE(window.Gamepad().a);
    EXPECT_FLOAT_EQ(window.Gamepad().leftStick.y, 1);
    EXPECT_FLOAT_EQ(window.Gamepad().rightTrigger, 1);

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    window.PumpEvents(input);
    EXPECT_FALSE(window.Gamepad().connected);
    EXPECT_FALSE(window.Gamepad().a);  // nothing stays held after unplugging
}

}  // namespace
}  // namespace furrow
