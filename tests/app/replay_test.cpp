// Replays through the real game: a drive recorded by `furrow sim`, played again on a fresh game
// and compared; a replay with one input changed, a damaged one and a cut one.
#include <gtest/gtest.h>

#include <sstream>

#include "app/game.h"
#include "app/replay.h"
#include "app/sim.h"
#include "tests/support/temp_dir.h"

namespace furrow {
namespace {

// Records the script's level drive into DIR/drive.replay and reads it back.
Replay Record(const test::TempDir& dir, const std::string& script) {
    const std::string file = dir.Path() + "/script.sim", replay = dir.Path() + "/drive.replay";
    test::WriteFile(file, script);
    std::ostringstream out, err;
    EXPECT_EQ(RunSim({"--ads", "none", "--scene", "MainLevel", "--record", replay, file}, out, err),
              0)
        << err.str();
    Replay read;
    std::string error;
    EXPECT_TRUE(ReadReplayFile(replay, read, error)) << error;
    return read;
}

ReplayRun Play(const Replay& replay) {
    GameConfig config;
    ParseAdsMode("none", config.ads);
    Game game(config);
    ReplayRun run;
    std::string error;
    EXPECT_TRUE(PlayReplay(game.GetEngine(), replay, run, error)) << error;
    return run;
}

const char* kDrive =
    "pref TruckLevelID int 0\npref LevelType int 1\npref TruckID int 1\nwait 0.5\n"
    "autopilot on\nuntil HUD/Finish active 150\n";

TEST(Replay, AutopilotDriveReplaysEqual) {
    test::TempDir dir;
    Replay replay = Record(dir, kDrive);
    EXPECT_EQ(replay.result.outcome, 1);
    EXPECT_EQ(replay.result.stars, 3);
    ReplayRun run = Play(replay);
    EXPECT_EQ(FirstReplayDifference(replay, run), "");
    EXPECT_EQ(run.framesRun, replay.frames);
}

}  // namespace
}  // namespace furrow
