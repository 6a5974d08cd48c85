// The `furrow` executable: play, sim, demo, prefs, bench.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/frame_output.h"
#include "app/game.h"
#include "core/ui.h"
#include "packages/vehicle/autopilot.h"
#include <filesystem>
#include <unistd.h>

#include "app/sim.h"
#include "core/log.h"
#include "core/store_keys.h"
#include "engine/storage/sqlite_prefs.h"
#ifdef HAVE_FURROW_PLATFORM
#include "app/window_main.h"
#include "engine/platform/window.h"
#endif

#if __has_include("app/prefs_command.h")
#include "app/prefs_command.h"
#define FURROW_HAVE_PREFS_COMMAND 1
#endif

namespace {

void Usage(std::ostream& out) {
    out << "usage: furrow [play] [--windowed|--fullscreen] [--resolution WxH] [--render-scale P] [--vsync off|on|adaptive]\n"
           "                    [--prefs FILE] [--dev]\n"
           "       furrow sim [--scene NAME] [--prefs FILE] [--ads ready|none] [--date YYYYMMDD] [--fps N]\n"
           "                  [--screen WxH] [--render DIR] [--dev] [SCRIPT]\n"
           "       furrow demo\n"
           "       furrow prefs [--prefs FILE] dump | get KEY | set KEY int|float|string VALUE | delete KEY\n"
           "       furrow bench [--benchmark_filter=REGEX] [other benchmark options]\n";
}

// The benchmarks are their own program, built beside this one (build/bench/furrow_bench); it is
// started in this process's place with the remaining arguments, no shell in between.
int RunBench(const std::vector<std::string>& args) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path bench = self.parent_path().parent_path() / "bench" / "furrow_bench";
    if (ec || !std::filesystem::exists(bench)) {
        std::cerr << "furrow: the benchmarks are not built (looked for " << bench.string() << "); run scripts/build\n";
        return 2;
    }
    std::vector<std::string> owned{bench.string()};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::cerr << "furrow: could not start " << bench.string() << ": " << std::strerror(errno) << "\n";
    return 1;
}

// Headless play and the demo: the game runs by itself from the splash into the garage and opens
// its panels, printing what happens; with --render DIR it writes a picture of each step there.
int RunHeadless(const std::vector<std::string>& args, bool demo) {
    furrow::GameConfig config;
    config.prefsPath = demo ? "" : furrow::DefaultPrefsPath();
    std::string renderDir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--prefs" && i + 1 < args.size()) {
            config.prefsPath = args[++i];
        } else if (args[i] == "--dev") {
            config.developerMode = true;
        } else if (args[i] == "--render" && i + 1 < args.size()) {
            renderDir = args[++i];
        } else {
            std::cerr << "furrow: unknown option " << args[i] << "\n";
            Usage(std::cerr);
            return 2;
        }
    }
    config.screenWidth = 1280;
    config.screenHeight = 720;
    // The demo plays without ads so that it never waits on one.
    if (demo) furrow::ParseAdsMode("none", config.ads);
    if (!demo) std::cout << "No display: running the game without a window.\n";
    int sink = furrow::Log::AddSink([](furrow::LogLevel, std::string_view text) { std::cout << "log: " << text << "\n"; });
    int status = 0;
    {
        furrow::Game game(config);
        furrow::Engine& engine = game.GetEngine();
        engine.AddSceneActivatedHook([](const std::string& name) { std::cout << "scene: " << name << "\n"; });
        furrow::FrameOutput output;
        bool pictures = false;
        if (!renderDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(renderDir, ec);
            pictures = !ec && output.UseOffscreen(engine);
            if (!pictures) std::cout << "No pictures: " << (ec ? ec.message() : output.Error()) << "\n";
        } else {
            output.UseNull(engine);
        }
        int shots = 0;
        auto run = [&](float seconds) {
            for (int f = 0; f < static_cast<int>(seconds * 60 + 0.5f) && !engine.QuitRequested(); ++f) game.Frame(1.0f / 60.0f);
        };
        auto shot = [&](const std::string& name) {
            if (!pictures) return;
            std::string path = renderDir + "/" + std::to_string(++shots) + "-" + name + ".png";
            if (output.Screenshot(path)) std::cout << "picture: " << path << "\n";
        };
        auto click = [&](const std::string& path) {
            furrow::SceneObject* o = engine.ActiveScene().FindPath(path);
            auto* button = o ? o->GetComponent<furrow::Button>() : nullptr;
            std::cout << "click: " << path << (button && button->Click() ? "" : " (not there)") << "\n";
        };
        if (!game.Start("Splash")) {
            status = 1;
        } else {
            auto until = [&](const std::string& path, float seconds) {
                for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
                    furrow::SceneObject* o = engine.ActiveScene().FindPath(path);
                    if (o && o->IsActiveInHierarchy()) return true;
                    game.Frame(1.0f / 60.0f);
                }
                return false;
            };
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
                // The drive: level type, level, tractor, the road, the bay, the stars, and on.
                click("Canvas/MainPanel/Play");
                run(0.3f);
                click("Canvas/LevelTypePanel/WithoutTrailer");
                run(0.3f);
                shot("level-list");
                click("Canvas/LevelList/Level0");
                run(0.5f);
                shot("tractor");
                click("Canvas/CarSelect/Buttons/Choose");
                run(1.0f);
                std::cout << "scene = " << engine.ActiveSceneName() << "\n";
                for (int level = 0; level < 2 && engine.ActiveSceneName() == "MainLevel"; ++level) {
                    run(0.5f);
                    shot("level" + std::to_string(level + 1) + "-start");
                    std::cout << "autopilot: " << (furrow::vehicle::Autopilot::SetForActiveLevel(true) ? "on" : "no route") << "\n";
                    run(12.0f);
                    shot("level" + std::to_string(level + 1) + "-road");
                    bool parked = until("HUD/Countdown", 120);
                    run(1.5f);
                    if (parked) shot("level" + std::to_string(level + 1) + "-countdown");
                    bool passed = until("HUD/Finish", 20);
                    run(0.5f);
                    const int played = engine.Store().GetInt(furrow::keys::kTruckLevelID);
                    std::cout << "level " << played << ": " << (passed ? "passed, stars " + std::to_string(engine.Store().GetInt(furrow::keys::Star(played))) : "not passed")
                              << ", coins " << engine.Store().GetInt(furrow::keys::kCoins) << "\n";
                    if (!passed) break;
                    shot("level" + std::to_string(level + 1) + "-stars");
                    if (level == 0) {
                        click("HUD/Finish/Continue");
                        until("HUD/Timermen", 2);
                        run(11.0f);
                        std::cout << "level now " << engine.Store().GetInt(furrow::keys::kTruckLevelID) << "\n";
                    }
                }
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
    furrow::Log::RemoveSink(sink);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string mode = args.empty() || args[0].rfind("--", 0) == 0 ? "play" : args[0];
    std::vector<std::string> rest = args;
    if (!args.empty() && args[0] == mode) rest.erase(rest.begin());

    if (mode == "bench") return RunBench(rest);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            Usage(std::cout);
            return 0;
        }
        if (a == "--version") {
            std::cout << "furrow 0.1\n";
            return 0;
        }
    }
    if (mode == "sim") return furrow::RunSim(rest, std::cout, std::cerr);
#ifdef FURROW_HAVE_PREFS_COMMAND
    if (mode == "prefs") return furrow::RunPrefsCommand(rest, std::cout, std::cerr);
#endif
#ifdef HAVE_FURROW_PLATFORM
    if (mode == "play" && furrow::HasDisplay()) return furrow::RunWindowed(rest);
#endif
    if (mode == "play" || mode == "demo") return RunHeadless(rest, mode == "demo");
    if (mode == "help" || mode == "-h") {
        Usage(std::cout);
        return 0;
    }
    std::cerr << "furrow: unknown mode \"" << mode << "\"\n";
    Usage(std::cerr);
    return 2;
}
