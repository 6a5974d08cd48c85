// The ghost of a level's best drive and the success panel's replay, through the real game: an
// autopilot drive is kept, the same drive again has its ghost on top of the tractor all the way
// (so a ghost that collided or counted would show at once), the Settings toggle switches it off,
// and Replay plays the drive just finished and hands the panel back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "app/game.h"
#include "app/replay.h"
#include "app/sim.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "core/ui.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "missions/drive_watch.h"
#include "missions/ghost_driver.h"
#include "missions/ghost_track.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/autopilot.h"
#include "tests/support/temp_dir.h"

namespace furrow {
namespace {

constexpr float kFrame = 1.0f / 60;

struct DriveResult {
    int collisions = -1;
    int stars = -1;
    bool passed = false;
};

// One game on a store beside the test's replays folder.
class Level {
public:
    Level(const test::TempDir& dir, int type, int ghost = -1) {
        GameConfig config;
        ParseAdsMode("none", config.ads);
        config.prefsPath = dir.Path() + "/save.db";
        config.replaysFolder = ReplaysFolderOf(config.prefsPath);
        game_ = std::make_unique<Game>(config);
        Prefs& store = game_->GetEngine().Store();
        store.DeleteAll();
        store.SetInt("TruckLevelID", 0);
        store.SetInt("LevelType", type);
        store.SetInt("TruckID", 1);
        if (ghost >= 0) store.SetInt("Ghost", ghost);
        EXPECT_TRUE(game_->Start("MainLevel"));
    }
    Engine& E() { return game_->GetEngine(); }
    void Frame() { game_->Frame(kFrame); }
    void Seconds(float s, const std::function<void()>& each = {}) {
        for (int i = 0; i < std::lround(s / kFrame); ++i) {
            Frame();
            if (each) each();
        }
    }
    SceneObject* At(const std::string& path) { return E().ActiveScene().FindPath(path); }
    void Click(const std::string& path) {
        SceneObject* o = At(path);
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<Button>()->Click();
    }
    void Key(furrow::Key key) {
        E().InputData().QueueKey(key, true);
        Frame();
        E().InputData().QueueKey(key, false);
        Frame();
    }
    // The autopilot's drive to the bay; `each` runs after every frame. With `settle` one frame
    // more runs after the outcome (the recorder keeps the drive at the next frame's start).
    DriveResult Drive(const std::function<void()>& each = {}, bool settle = true) {
        Seconds(0.5f, each);
        vehicle::Autopilot::SetForActiveLevel(true);
        ParkingManager* m = nullptr;
        for (int i = 0; i < 150 * 60; ++i) {
            Frame();
            if (each) each();
            m = ParkingManager::Find();
            if (m && m->GetOutcome() != ParkingManager::Outcome::None) break;
        }
        if (settle) Frame();
        DriveResult r;
        if (!m) return r;
        r.passed = m->GetOutcome() == ParkingManager::Outcome::Passed;
        r.collisions = m->CollisionCount;
        r.stars = 0;
        for (int n = 1; n <= 3; ++n)
            if (SceneObject* s = At("HUD/Finish/Stars/Star" + std::to_string(n));
                s && s->IsActiveSelf())
                r.stars = n;
        return r;
    }

private:
    std::unique_ptr<Game> game_;
};

// Every component under `root`, by type name, for what a drawn copy may carry.
void ExpectDrawnOnly(SceneObject* root) {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Tag(), "Untagged");
    EXPECT_TRUE(root->GetComponentsInChildren<Collider>(true).empty());
    EXPECT_TRUE(root->GetComponentsInChildren<RigidBody>(true).empty());
    for (Script* s : root->GetComponentsInChildren<Script>(true))
        EXPECT_NE(dynamic_cast<MeshRenderer*>(s), nullptr) << "a script on " << s->Object().Path();
    EXPECT_FALSE(root->GetComponentsInChildren<MeshRenderer>().empty());
}

struct Case {
    const char* name;
    int type;  // the stored "LevelType": 0 with a trailer, 1 without
};

// The game's log stays out of the test's output.
struct Silence {
    int sink = Log::AddSink([](LogLevel, std::string_view) {});
    ~Silence() { Log::RemoveSink(sink); }
};

class GhostTest : public ::testing::TestWithParam<Case> {
    Silence silence_;
};

// The second drive is the first one again, so its ghost must stand where its own tractor (and
// trailer) stood in the first: within 2 cm nearly all the way (the blend between two poses a
// tenth of a second apart), and within a few dm where a jolt (the hitch) falls between two.
TEST_P(GhostTest, TheSameDriveAgainHasItsGhostOnTheTractorAndCountsAlike) {
    test::TempDir dir;
    struct Drawn {
        Vec3 tractor;
        Quat rotation;
        Vec3 trailer;
    };
    std::map<long, Drawn> first;  // as drawn after each frame of the first drive
    DriveResult recorded;
    {
        Level level(dir, GetParam().type);
        long frame = 0;
        recorded = level.Drive([&] {
            SceneObject* p = PlayerTractorObject();
            SceneObject* t = PlayerTrailerObject();
            if (p)
                first[frame] = {p->GetTransform().Position(), p->GetTransform().Rotation(),
                                t ? t->GetTransform().Position() : Vec3()};
            ++frame;
        });
        ASSERT_TRUE(recorded.passed);
        EXPECT_EQ(GhostDriver::Find()->TractorCopy(), nullptr) << "a ghost before any drive";
    }
    Level level(dir, GetParam().type);
    constexpr float kNear = 0.02f;
    long frame = 0, compared = 0, trailerCompared = 0, far = 0;
    float worst = 0, worstTrailer = 0, worstTurn = 0;
    SceneObject* copy = nullptr;
    DriveResult again = level.Drive([&] {
        GhostDriver* ghost = GhostDriver::Find();
        copy = ghost ? ghost->TractorCopy() : nullptr;
        auto it = first.find(frame++);
        if (!copy || it == first.end()) return;
        const Transform& g = copy->GetTransform();
        const float off = Distance(g.Position(), it->second.tractor);
        worst = std::max(worst, off);
        far += off > kNear;
        worstTurn = std::max(worstTurn, Angle(g.Rotation(), it->second.rotation));
        ++compared;
        if (SceneObject* t = ghost->TrailerCopy(); t && t->IsActiveInHierarchy()) {
            const float off = Distance(t->GetTransform().Position(), it->second.trailer);
            worstTrailer = std::max(worstTrailer, off);
            far += off > kNear;
            ++trailerCompared;
        }
    });
    ASSERT_NE(copy, nullptr);
    ExpectDrawnOnly(copy);
    EXPECT_GT(compared, 1000);
    EXPECT_LT(far, compared / 50);
    EXPECT_LT(worst, 0.3f);
    EXPECT_LT(worstTurn, 1.0f);
    if (GetParam().type == 0) {
        ExpectDrawnOnly(level.E().ActiveScene().FindPath("GhostTrailer"));
        EXPECT_GT(trailerCompared, compared / 2);
        EXPECT_LT(worstTrailer, 0.5f);
    } else {
        EXPECT_EQ(trailerCompared, 0);
    }
    EXPECT_TRUE(again.passed);
    EXPECT_EQ(again.collisions, recorded.collisions);
    EXPECT_EQ(again.stars, recorded.stars);
}

INSTANTIATE_TEST_SUITE_P(Levels, GhostTest,
                         ::testing::Values(Case{"Tractor", 1}, Case{"Trailer", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class GhostQuiet : public ::testing::Test {
    Silence silence_;
};

// Both groups number their levels from 0: each keeps its own best drive, so each level's ghost
// drives its own road. The level type is the one the level woke with (here written by the
// script after the scene started).
TEST_F(GhostQuiet, TrailerAndTractorLevelsKeepTheirOwnBestDrive) {
    test::TempDir dir;
    for (int type : {0, 1}) {
        const std::string script = dir.Path() + "/drive.sim";
        test::WriteFile(script, "pref TruckLevelID int 0\npref LevelType int " +
                                    std::to_string(type) +
                                    "\nwait 0.5\nautopilot on\nuntil HUD/Finish active 150\n");
        std::ostringstream out, err;
        ASSERT_EQ(RunSim({"--ads", "none", "--scene", "MainLevel", "--prefs",
                          dir.Path() + "/save.db", script},
                         out, err),
                  0)
            << err.str();
    }
    const std::string folder = dir.Path() + "/replays/";
    for (auto [file, type] :
         {std::pair{"best-trailer-level0.replay", 0}, {"best-level0.replay", 1}}) {
        Replay best;
        std::string error;
        ASSERT_TRUE(ReadReplayFile(folder + file, best, error)) << file << ": " << error;
        EXPECT_EQ(ReplayLevelType(best), type) << file;
        EXPECT_EQ(best.result.outcome, 1) << file;
        EXPECT_EQ(std::any_of(best.poses.poses.begin(), best.poses.poses.end(),
                              [](const GhostPose& p) { return p.hasTrailer; }),
                  type == 0)
            << file;
    }
}

// The Settings toggle stores the choice (read back by the next game on the same store), and a
// level passed before shows no ghost while it is off.
TEST_F(GhostQuiet, TheSettingsToggleIsStoredAndSwitchesTheGhostOff) {
    test::TempDir dir;
    const std::string prefs = dir.Path() + "/save.db";
    auto garage = [&](const std::function<void(Toggle&)>& use) {
        GameConfig config;
        ParseAdsMode("none", config.ads);
        config.prefsPath = prefs;
        Game game(config);
        ASSERT_TRUE(game.Start("Garage"));
        game.Frame(kFrame);
        SceneObject* panel = game.GetEngine().ActiveScene().FindPath("Canvas/SettingsPanel");
        ASSERT_NE(panel, nullptr);
        panel->SetActive(true);
        game.Frame(kFrame);
        SceneObject* t =
            game.GetEngine().ActiveScene().FindPath("Canvas/SettingsPanel/Ghost/Toggle");
        ASSERT_NE(t, nullptr);
        use(*t->GetComponent<Toggle>());
    };
    garage([](Toggle& t) {
        EXPECT_TRUE(t.isOn) << "on with nothing stored";
        t.SetIsOn(false);
    });
    garage([](Toggle& t) {
        EXPECT_FALSE(t.isOn) << "the stored choice is shown";
        t.SetIsOn(true);
    });
    garage([](Toggle& t) { EXPECT_TRUE(t.isOn); });

    {
        Level level(dir, 1);
        ASSERT_TRUE(level.Drive().passed);
    }
    for (int stored : {0, 3}) {
        Level level(dir, 1, stored);
        level.Seconds(3);
        EXPECT_EQ(GhostDriver::Find()->TractorCopy() != nullptr, stored != 0) << stored;
    }
}

// Replay on the success panel: pressed twice at once it plays once; the drive's copy moves while
// the parked tractor hides and the views take turns; Escape, the drive's end (with Escape on that
// very frame) and Back each give the panel back as it was, and its buttons still work.
TEST_F(GhostQuiet, ReplayPlaysTheDriveJustFinishedAndEscapeGivesThePanelBack) {
    test::TempDir dir;
    Level level(dir, 1);
    ASSERT_TRUE(level.Drive({}, false).passed);
    SceneObject* finish = level.At("HUD/Finish");
    SceneObject* watchPanel = level.At("HUD/Watch");
    SceneObject* player = level.E().FindWithTag("Player");
    DriveWatch* watch = level.E().FindObjectOfType<DriveWatch>();
    ASSERT_TRUE(finish && watchPanel && player && watch);
    ASSERT_TRUE(finish->IsActiveInHierarchy());
    Camera* main = Camera::Main();
    ASSERT_NE(main, nullptr);
    const Vec3 parked = player->GetTransform().Position();
    const size_t drawn = player->GetComponentsInChildren<MeshRenderer>().size();
    auto playerDraws = [&] {
        size_t n = 0;
        for (MeshRenderer* r : player->GetComponentsInChildren<MeshRenderer>()) n += r->IsEnabled();
        return n;
    };
    auto expectPanelBack = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_FALSE(watch->IsWatching());
        EXPECT_TRUE(finish->IsActiveInHierarchy());
        EXPECT_FALSE(watchPanel->IsActiveInHierarchy());
        EXPECT_EQ(playerDraws(), drawn);
        EXPECT_TRUE(main->IsEnabled());
        EXPECT_EQ(level.E().FindWithTag("Player"), player);
        level.Frame();
        EXPECT_EQ(level.At("ReplayTractor"), nullptr);
        EXPECT_EQ(level.At("ReplayCamera"), nullptr);
    };

    // Pressed twice, on the frame the panel opened (before the drive is handed over).
    level.Click("HUD/Finish/Replay");
    level.Click("HUD/Finish/Replay");
    level.Frame();
    ASSERT_TRUE(watch->IsWatching());
    EXPECT_FALSE(finish->IsActiveInHierarchy());
    EXPECT_TRUE(watchPanel->IsActiveInHierarchy());
    EXPECT_EQ(playerDraws(), 0u);
    EXPECT_FALSE(main->IsEnabled());
    ASSERT_NE(watch->WatchCamera(), nullptr);
    EXPECT_TRUE(watch->WatchCamera()->IsActiveAndEnabled());
    int copies = 0;
    for (Transform* o : level.E().ActiveScene().Roots())
        copies += o->Object().Name() == "ReplayTractor";
    EXPECT_EQ(copies, 1);
    ExpectDrawnOnly(watch->TractorCopy());
    EXPECT_EQ(watch->View(), 0);
    const Vec3 start = watch->TractorCopy()->GetTransform().Position();
    EXPECT_GT(Distance(start, parked), 20) << "the replay starts where the drive did";
    level.Seconds(watch->viewSeconds + 0.5f);
    EXPECT_EQ(watch->View(), 1);
    EXPECT_GT(Distance(watch->TractorCopy()->GetTransform().Position(), start), 1);
    // The panel's buttons are out of reach while it plays.
    level.Click("HUD/Finish/Exit");
    level.Seconds(1);
    EXPECT_EQ(level.E().ActiveSceneName(), "MainLevel");
    EXPECT_TRUE(watch->IsWatching());
    level.Key(Key::Escape);
    expectPanelBack("Escape");

    // Played to its end, with Escape pressed on the frame it ends.
    level.Click("HUD/Finish/Replay");
    const float length = GhostTracks::LastDrive()->Duration() + 1;
    while (watch->IsWatching() && watch->WatchTime() + kFrame <= length) level.Frame();
    ASSERT_TRUE(watch->IsWatching());
    level.Key(Key::Escape);
    expectPanelBack("the end and Escape together");

    level.Click("HUD/Finish/Replay");
    level.Seconds(2);
    level.Click("HUD/Watch/Back");
    expectPanelBack("Back");

    level.Click("HUD/Finish/Exit");
    level.Seconds(3);
    EXPECT_EQ(level.E().ActiveSceneName(), "Garage");
}

}  // namespace
}  // namespace furrow
