/*
 * Plays one replay file on a fresh game and prints how the drive ended. Arguments, file and build
 * identity are checked first, so a refused replay never starts a game. Drawing goes to a null
 * output, or offscreen with screenshots when a render folder is given. The exit code is 0 for a
 * finished run, 1 when --verify finds a difference, and 2 when the command could not do its work.
 */
#include "app/replay_command.h"

#include <filesystem>

#include "app/command_line.h"
#include "app/frame_output.h"
#include "app/game.h"
#include "app/replay.h"
#include "core/screen.h"

namespace furrow {
namespace {

// An outcome outside 0 to 2 reads as "left", which keeps the array index in range.
std::string ResultText(const ReplayResult& r) {
    const char* outcomes[] = {"left", "passed", "failed"};
    char text[160];
    std::snprintf(text, sizeof text, "%s, stars %d, collisions %d, time %.2f s",
                  outcomes[r.outcome >= 0 && r.outcome <= 2 ? r.outcome : 0], r.stars, r.collisions,
                  r.time);
    return text;
}

}  // namespace

int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file, renderDir;
    bool verify = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (PrintInfoFlag(a, out)) return 0;
        if (a == "--verify") {
            verify = true;
        } else if (a == "--render") {
            if (!TakeValue(args, i, renderDir)) {
                err << "replay: --render needs a folder\n";
                return 2;
            }
        } else if (a.rfind("--", 0) == 0 || !file.empty()) {
            err << "replay: unexpected \"" << a
                << "\"; usage: furrow replay FILE [--render DIR] [--verify]\n";
            return 2;
        } else {
            file = a;
        }
    }
    if (file.empty()) {
        err << "replay: usage: furrow replay FILE [--render DIR] [--verify]\n";
        return 2;
    }
    Replay replay;
    std::string error;
    if (!ReadReplayFile(file, replay, error)) {
        err << "replay: " << file << ": " << error << "\n";
        return 2;
    }
    // ReadReplayFile accepts another build's replay, so the refusal has to happen here.
    if (replay.buildId != ReplayBuildId()) {
        err << "replay: " << file << " was recorded by another build (" << replay.buildId
            << "; this is " << ReplayBuildId() << "), so it would not play the same\n";
        return 2;
    }
    GameConfig config;
    ParseAdsMode("none", config.ads);
    ReplayRun run;
    bool played = false;
    {
        // The block ends the output first and then the game, while `run`, `error` and `played`
        // outlive both for the report below.
        Game game(config);
        FrameOutput output;
        if (renderDir.empty()) {
            output.UseNull(game.GetEngine());
        } else {
            std::error_code ec;
            std::filesystem::create_directories(renderDir, ec);
            // A folder error short-circuits the offscreen set-up, and the message then comes from
            // `ec`; a folder that already exists is no error.
            if (ec || !output.UseOffscreen(game.GetEngine())) {
                err << "replay: --render: " << (ec ? ec.message() : output.Error()) << "\n";
                return 2;
            }
        }
        auto shot = [&](uint32_t frame) {
            if (renderDir.empty()) return;
            // `frame` counts from 0 and the file name from 1: a replay of 650 frames gives
            // frame-000300, frame-000600 and frame-000650.
            if (frame % 300 == 299 || frame + 1 == replay.frames) {
                char name[32];
                std::snprintf(name, sizeof name, "/frame-%06u.png", frame + 1);
                output.Screenshot(renderDir + name);
            }
        };
        played = PlayReplay(game.GetEngine(), replay, run, error, shot);
    }
    // Comes before the failure check so that a failed run passes through it too.
    Application::SetLocalDate("");
    if (!played) {
        err << "replay: " << file << ": " << error << "\n";
        return 2;
    }
    out << "replay: " << replay.scene << " level " << replay.levelId << ", " << run.framesRun
        << " frames: " << ResultText(run.result) << "\n";
    if (!verify) return 0;
    std::string difference = FirstReplayDifference(replay, run);
    if (difference.empty()) {
        out << "replay: equal to the recorded drive\n";
        return 0;
    }
    out << "replay: differs from the recorded drive (" << ResultText(replay.result)
        << "): " << difference << "\n";
    return 1;
}

}  // namespace furrow
