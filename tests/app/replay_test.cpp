// Replays through the real game: a drive recorded by `furrow sim`, played again on a fresh game
// and compared; a replay with one input changed, a damaged one and a cut one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "app/game.h"
#include "app/replay.h"
#include "app/replay_command.h"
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

// The first scripted drive event's throttle is changed: the replay drives differently from that
// frame on and says where it first left the recorded path.
TEST(Replay, OneInputChangedDiffersAndSaysWhere) {
    test::TempDir dir;
    Replay replay = Record(dir,
                           "pref LevelType int 1\nwait 0.5\ndrive 1 0 0\nwait 3\ndrive 0 0.5 0\n"
                           "wait 2\n");
    ASSERT_EQ(FirstReplayDifference(replay, Play(replay)), "");
    const uint8_t drive[] = {0x16, 0x00, 0x00, 0x80, 0x3f};  // the tag, then throttle 1.0f
    auto at =
        std::search(replay.stream.begin(), replay.stream.end(), std::begin(drive), std::end(drive));
    ASSERT_NE(at, replay.stream.end());
    const float half = 0.5f;
    std::memcpy(&*(at + 1), &half, 4);
    std::string difference = FirstReplayDifference(replay, Play(replay));
    EXPECT_NE(difference.find("first difference by frame 60: the vehicle at"), std::string::npos)
        << difference;
}

// A file that is not an intact replay is refused with a sentence, never played.
TEST(Replay, DamagedCutAndForeignFilesAreRefused) {
    test::TempDir dir;
    Replay replay = Record(dir, "pref LevelType int 1\nwait 0.5\ndrive 1 0 0\nwait 1\n");
    const std::vector<uint8_t> good = WriteReplay(replay);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<Case> cases = {
        {"bit flipped", good, "damaged or cut short"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 40), "damaged or cut short"},
        {"cut to the magic", std::vector<uint8_t>(good.begin(), good.begin() + 4), "not a replay"},
        {"empty", {}, "not a replay"},
        {"not a replay", std::vector<uint8_t>(200, 'x'), "not a replay"},
    };
    cases[0].bytes[good.size() / 2] ^= 0x10;
    for (const Case& c : cases) {
        Replay read;
        std::string error;
        EXPECT_FALSE(ReadReplay(c.bytes.data(), c.bytes.size(), read, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // Every cut of the file is refused (the checksum sits at its end).
    for (size_t size = 0; size < good.size(); size += 7) {
        Replay read;
        std::string error;
        EXPECT_FALSE(ReadReplay(good.data(), size, read, error)) << size;
    }

    Replay foreign = replay;
    foreign.buildId = "furrow 0.0 another build";
    const std::string path = dir.Path() + "/foreign.replay";
    const std::vector<uint8_t> bytes = WriteReplay(foreign);
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    std::ostringstream out, err;
    EXPECT_EQ(RunReplayCommand({path, "--verify"}, out, err), 2);
    EXPECT_NE(err.str().find("was recorded by another build (furrow 0.0 another build"),
              std::string::npos)
        << err.str();
    test::WriteFile(path, std::string(good.begin(), good.end() - 1));
    EXPECT_EQ(RunReplayCommand({path}, out, err), 2);
    EXPECT_NE(err.str().find("damaged or cut short"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace furrow
