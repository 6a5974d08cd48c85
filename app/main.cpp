// The `furrow` executable: play, sim, demo, prefs.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/sim.h"
#include "core/log.h"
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
    out << "usage: furrow [play] [--prefs FILE] [--dev]\n"
           "       furrow sim [--scene NAME] [--prefs FILE] [--ads ready|none] [--date YYYYMMDD] [--fps N]\n"
           "                  [--screen WxH] [--render DIR] [--dev] [SCRIPT]\n"
           "       furrow demo\n"
           "       furrow prefs [--prefs FILE] dump | get KEY | set KEY int|float|string VALUE | delete KEY\n";
}

// Until the window lands, play runs the splash and the garage headless and prints what happens.
int RunHeadless(const std::vector<std::string>& args) {
    furrow::GameConfig config;
    config.prefsPath = furrow::DefaultPrefsPath();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--prefs" && i + 1 < args.size()) {
            config.prefsPath = args[++i];
        } else if (args[i] == "--dev") {
            config.developerMode = true;
        } else if (args[i] == "--render" && i + 1 < args.size()) {
            ++i;
            std::cout << "No renderer yet: no pictures are written.\n";
        } else {
            std::cerr << "furrow: unknown option " << args[i] << "\n";
            Usage(std::cerr);
            return 2;
        }
    }
    std::cout << "No window yet: running the splash and the garage without one.\n";
    int sink = furrow::Log::AddSink([](furrow::LogLevel, std::string_view text) { std::cout << "log: " << text << "\n"; });
    {
        furrow::Game game(config);
        game.GetEngine().AddSceneActivatedHook([](const std::string& name) { std::cout << "scene: " << name << "\n"; });
        if (!game.Start("Splash")) return 1;
        for (int frame = 0; frame < 60 * 7 && !game.GetEngine().QuitRequested(); ++frame) game.Frame(1.0f / 60.0f);
        std::cout << "scene = " << game.GetEngine().ActiveSceneName() << "\n";
    }
    furrow::Log::RemoveSink(sink);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string mode = args.empty() || args[0].rfind("--", 0) == 0 ? "play" : args[0];
    std::vector<std::string> rest = args;
    if (!args.empty() && args[0] == mode) rest.erase(rest.begin());

    if (mode == "sim") return furrow::RunSim(rest, std::cout, std::cerr);
#ifdef FURROW_HAVE_PREFS_COMMAND
    if (mode == "prefs") return furrow::RunPrefsCommand(rest, std::cout, std::cerr);
#endif
#ifdef HAVE_FURROW_PLATFORM
    if (mode == "play" && furrow::HasDisplay()) return furrow::RunWindowed(rest);
#endif
    if (mode == "play" || mode == "demo") return RunHeadless(rest);
    if (mode == "help" || mode == "-h") {
        Usage(std::cout);
        return 0;
    }
    std::cerr << "furrow: unknown mode \"" << mode << "\"\n";
    Usage(std::cerr);
    return 2;
}
