/*
 * Runs the game in a window from option parsing to exit code. Set-up goes from options to window,
 * render size, audio and then the game, since each later step reads what the earlier ones settled.
 * The loop then measures real time, advances the game by it, and presents the result, until the
 * frame limit, the platform, the engine or a stop request ends it. If the frame output cannot be
 * set up, the game still runs and a plain fallback picture is shown.
 */
#include "app/window_main.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/command_line.h"
#include "app/fps_overlay.h"
#include "app/frame_output.h"
#include "app/game.h"
#include "app/process_signals.h"
#include "core/input.h"
#include "core/log.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/platform.h"
#include "engine/storage/sqlite_prefs.h"
#include "packages/vehicle/input_manager.h"

namespace furrow {

int RunWindowed(const std::vector<std::string>& args, std::function<void(int w, int h)> draw) {
    PlayOptions play;
    // A negative status means carry on; zero or more is already the exit code.
    if (int status = ParsePlayOptions(args, play, std::cout, std::cerr); status >= 0) return status;
    if (!play.renderDir.empty()) {
        std::cerr << "furrow: --render is for furrow demo and play without a display\n";
        return 2;
    }
    WindowOptions& options = play.window;
    const float renderScale = play.renderScale;
    const long maxFrames = play.maxFrames;
    GameConfig config;
    config.prefsPath = play.prefsPath.empty() ? DefaultPrefsPath() : play.prefsPath;
    config.developerMode = play.developerMode;
    config.replaysFolder = ReplaysFolderOf(config.prefsPath);
    // A negative interval leaves the config's own default in place.
    if (play.adInterval >= 0) config.ads.interstitialInterval = play.adInterval;
    PlayLog log(play.verbose);

    Platform platform;
    if (!platform.OpenWindow(options)) {
        std::cerr << "furrow: could not open a window\n";
        return 1;
    }
    Window& window = platform.GetWindow();
    // An explicit render width wins over the scale. A 1280×720 drawable at scale 0.5 renders at
    // 640×360, and neither side drops below 1.
    if (options.renderWidth == 0 && renderScale != 1) {
        IntSize drawable = window.DrawableSize();
        window.SetRenderSize(std::max(1, static_cast<int>(drawable.width * renderScale)),
                             std::max(1, static_cast<int>(drawable.height * renderScale)));
    }
    // Read after SetRenderSize, so the game is given the scaled size.
    config.screenWidth = window.RenderWidth();
    config.screenHeight = window.RenderHeight();

    RegisterAudioTypes();
    AudioMixer& mixer = AudioMixer::Get();
    mixer.OpenDevice();  // no device: the game runs silent (logged)
    platform.SetFocusHandler([&mixer](bool focused) { mixer.SetPaused(!focused); });

    // The block destroys the output first and then the game, while the window is still open.
    int status = 0;
    {
        Game game(config);
        Engine& engine = game.GetEngine();
        FpsOverlay::Register();
        // Hooked before Start, so a scene activated there gets the overlay too.
        engine.AddSceneActivatedHook([&engine](const std::string&) { FpsOverlay::AddTo(engine); });
        // The pad drives like the keys: left stick steers, triggers are the pedals.
        game.Recorder()->SetPadReader([&window] {
            const GamepadState& pad = window.Gamepad();
            vehicle::GamepadInput g;
            g.connected = pad.connected;
            g.steer = pad.leftStick.x;
            g.throttle = pad.rightTrigger;
            g.brake = pad.leftTrigger;
            g.handbrake = pad.a;
            g.changeCamera = pad.y;
            g.lookBack = pad.b;
            g.reset = pad.x;
            g.orbit = pad.rightStick;
            return g;
        });
        FrameOutput output;
        bool drawn = output.UseCurrentContext(engine, window.RenderWidth(), window.RenderHeight(),
                                              window.ScreenFramebuffer());
        if (!drawn) Log::Error("Nothing will be drawn: " + output.Error());
        std::string shotDir = ScreenshotFolder(config.prefsPath);
        if (!game.Start("Splash")) {
            status = 1;
        } else {
            using Clock = std::chrono::steady_clock;
            auto last = Clock::now();
            // A negative maxFrames means no limit; 0 starts the game but runs no frame.
            for (long frame = 0; maxFrames < 0 || frame < maxFrames; ++frame) {
                if (!platform.BeginFrame()) break;
                auto now = Clock::now();
                float dt = std::chrono::duration<float>(now - last).count();
                last = now;
                window.BindScreen();
                // Passed again each frame, so a changed render size or framebuffer is picked up.
                output.SetPresentTarget(window.RenderWidth(), window.RenderHeight(),
                                        window.ScreenFramebuffer());
                if (platform.HasFocus()) {
                    game.Frame(dt);
                } else {
                    // Unfocused: the game holds still (a frame of no time) and the window redraws a
                    // few times a second.
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    game.Frame(0);
                    // Restarts the clock, otherwise the first frame after focus returns would
                    // advance the game by the quarter second slept here.
                    last = Clock::now();
                }
                // Leaves before EndFrame, so the frame that asked to quit is not presented.
                if (engine.QuitRequested() || StopRequested()) break;
                // Without a working output there is no picture to save, so the key does nothing.
                if (engine.InputData().GetKeyDown(Key::F12) && drawn) {
                    std::string path =
                        shotDir + "/screenshot-" + std::to_string(std::time(nullptr)) + ".png";
                    if (output.Screenshot(path)) Log::Info("Screenshot saved to " + path);
                }
                if (!drawn) {
                    // Bound again because the game's frame ran since the first bind and may have
                    // changed it.
                    window.BindScreen();
                    if (draw)
                        draw(window.RenderWidth(), window.RenderHeight());
                    else
                        window.Clear(Color{0.18f, 0.32f, 0.16f, 1});
                }
                platform.EndFrame();
            }
        }
    }
    mixer.StopAll();
    mixer.CloseDevice();
    // The pad reader holds the window by reference, so the gamepad source is cleared before the
    // window closes.
    vehicle::InputManager::SetGamepadSource(nullptr);
    platform.CloseWindow();
    return status;
}

}  // namespace furrow
