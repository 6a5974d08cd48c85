// The `furrow` executable: play, sim, demo, prefs, author, bench.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/author_command.h"
#include "app/command_line.h"
#include "app/demo_tour.h"
#include "app/frame_output.h"
#include "app/game.h"
#include "app/prefs_command.h"
#include "app/process_signals.h"
#include "app/replay_command.h"
#include "app/sim.h"
#include "app/window_main.h"
#include "core/log.h"
#include "core/store_keys.h"
#include "core/ui.h"
#include "engine/platform/window.h"
#include "engine/storage/sqlite_prefs.h"
#include "packages/vehicle/autopilot.h"

namespace {

// The benchmarks are their own program, built beside this one (build/bench/furrow_bench); it is
// started in this process's place with the remaining arguments, no shell in between.
int RunBench(const std::vector<std::string>& args) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path bench = self.parent_path().parent_path() / "bench" / "furrow_bench";
    if (ec || !std::filesystem::exists(bench)) {
        std::cerr << "furrow: the benchmarks are not built (looked for " << bench.string()
                  << "); run scripts/build\n";
        return 2;
    }
    std::vector<std::string> owned{bench.string()};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::cerr << "furrow: could not start " << bench.string() << ": " << std::strerror(errno)
              << "\n";
    return 1;
}

// Headless play and the demo: the game runs by itself from the splash into the garage and opens
// its panels, printing what happens; with --render DIR it writes a picture of each step there.
int RunHeadless(const std::vector<std::string>& args, bool demo) {
    furrow::PlayOptions options;
    if (int status = furrow::ParsePlayOptions(args, options, std::cout, std::cerr); status >= 0)
        return status;
    if (!options.windowFlag.empty()) {
        std::cerr << "furrow: " << options.windowFlag
                  << (demo ? " is for furrow play in a window; the demo has none\n"
                           : " needs a display (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return 2;
    }
    furrow::GameConfig config;
    config.prefsPath = !options.prefsPath.empty() ? options.prefsPath
                       : demo                     ? ""
                                                  : furrow::DefaultPrefsPath();
    config.developerMode = options.developerMode;
    if (!demo) config.replaysFolder = furrow::ReplaysFolderOf(config.prefsPath);
    if (options.adInterval >= 0) config.ads.interstitialInterval = options.adInterval;
    const std::string& renderDir = options.renderDir;
    config.screenWidth = 1280;
    config.screenHeight = 720;
    // The demo plays without ads so that it never waits on one.
    if (demo) furrow::ParseAdsMode("none", config.ads);
    if (!demo) std::cout << "No display: running the game without a window.\n";
    // The demo reports what it does, log lines included; play keeps its log in the log file.
    std::optional<furrow::PlayLog> playLog;
    int sink = 0;
    if (demo)
        sink = furrow::Log::AddSink(
            [](furrow::LogLevel, std::string_view text) { std::cout << "log: " << text << "\n"; });
    else
        playLog.emplace(options.verbose);
    int status = 0;
    {
        furrow::Game game(config);
        furrow::Engine& engine = game.GetEngine();
        engine.AddSceneActivatedHook(
            [](const std::string& name) { std::cout << "scene: " << name << "\n"; });
        furrow::FrameOutput output;
        bool pictures = false;
        if (!renderDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(renderDir, ec);
            pictures = !ec && output.UseOffscreen(engine);
            if (!pictures)
                std::cout << "No pictures: " << (ec ? ec.message() : output.Error()) << "\n";
        } else {
            output.UseNull(engine);
        }
        int shots = 0;
        auto run = [&](float seconds) {
            for (int f = 0; f < static_cast<int>(seconds * 60 + 0.5f) && !engine.QuitRequested() &&
                            !furrow::StopRequested();
                 ++f)
                game.Frame(1.0f / 60.0f);
        };
        auto shot = [&](const std::string& name) {
            if (!pictures) return;
            std::string path = renderDir + "/" + std::to_string(++shots) + "-" + name + ".png";
            if (output.Screenshot(path)) std::cout << "picture: " << path << "\n";
        };
        auto click = [&](const std::string& path) {
            furrow::SceneObject* o = engine.ActiveScene().FindPath(path);
            auto* button = o ? o->GetComponent<furrow::Button>() : nullptr;
            std::cout << "click: " << path << (button && button->Click() ? "" : " (not there)")
                      << "\n";
        };
        if (!game.Start("Splash")) {
            status = 1;
        } else {
            run(1.0f);
            shot("splash");
            run(4.5f);
            shot("garage");
            if (!demo) {
                click("Canvas/MainPanel/Settings");
                run(0.5f);
                shot("settings");
                click("Canvas/SettingsPanel/Back");
            } else {
                // Four levels of both groups, from the main panel to the stars of each.
                furrow::DemoTour tour(game, output, pictures ? renderDir : "", shots);
                tour.Run([] { return furrow::StopRequested(); });
            }
            if (!demo) {
                engine.InputData().QueueKey(furrow::Key::Escape, true);
                engine.InputData().QueueKey(furrow::Key::Escape, false);
                run(0.5f);
                shot("quit-panel");
                click("Canvas/ExitMenu/Box/No");
                run(0.2f);
            }
            std::cout << "scene = " << engine.ActiveSceneName() << "\n";
            if (pictures) std::cout << "The pictures are in " << renderDir << "\n";
        }
    }
    if (sink) furrow::Log::RemoveSink(sink);
    return status;
}

}  // namespace

namespace {

int Dispatch(const std::vector<std::string>& args) {
    std::string mode = args.empty() || args[0].rfind("--", 0) == 0 ? "play" : args[0];
    std::vector<std::string> rest = args;
    if (!args.empty() && args[0] == mode) rest.erase(rest.begin());

    if (mode == "bench") return RunBench(rest);
    // Help and version are options, not values: only where an option may stand (here, or in each
    // mode's own option list), never inside a value such as `prefs set KEY string --version`.
    if (!args.empty() && furrow::PrintInfoFlag(args[0], std::cout)) return 0;
    if (mode == "sim") return furrow::RunSim(rest, std::cout, std::cerr);
    if (mode == "prefs") return furrow::RunPrefsCommand(rest, std::cout, std::cerr);
    if (mode == "author") return furrow::RunAuthorCommand(rest, std::cout, std::cerr);
    if (mode == "replay") return furrow::RunReplayCommand(rest, std::cout, std::cerr);
    if (mode == "play" && furrow::HasDisplay()) return furrow::RunWindowed(rest);
    if (mode == "play" || mode == "demo") return RunHeadless(rest, mode == "demo");
    if (mode == "help") {
        furrow::PrintUsage(std::cout);
        return 0;
    }
    std::cerr << "furrow: unknown mode \"" << mode << "\"\n";
    furrow::PrintUsage(std::cerr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    furrow::InstallProcessSignals();
    int status = Dispatch(std::vector<std::string>(argv + 1, argv + argc));
    // Stopped by a signal: the store was flushed on the way out; the exit status says why.
    if (int signal = furrow::StopSignal()) {
        std::cerr << "furrow: stopped by signal " << signal << "\n";
        return 128 + signal;
    }
    return status;
}
