// The level HUD on the real level: the objective line through the stages, the read-outs, and
// what the end panels say.
#include <cmath>

#include "core/engine.h"
#include "core/time.h"
#include "core/ui.h"
#include "missions/cargo_loading.h"
#include "missions/checkpoint_manager.h"
#include "missions/level_objective.h"
#include "missions/level_report.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/scene_manager.h"
#include "packages/vehicle/trailer.h"
#include "packages/vehicle/vehicle.h"
#include "tests/missions/stage_fixture.h"

namespace furrow::test {
namespace {

// Plays real levels and one small scene of its own, then compares the text and visibility of HUD
// objects with what the level's state should give. Open loads a level, lets a second pass and
// finds its ParkingManager; a test then changes the state directly, by hitching, stepping the
// checkpoint chain, counting bumps or setting the parked flags, and reads the labels through
// Shown. The times expected on the success panel build on the second spent in Open and the wait in
// Park, so a change to either can shift them.
class LevelHudTest : public StageTest {
protected:
    // The manager is looked up anew for each loaded level, since a test may call Open several
    // times. The ASSERT leaves only this function: a failure is recorded but does not by itself
    // stop the calling test.
    void Open(int levelType, int level) {
        OpenLevel(levelType, level);
        Seconds(1);
        manager = ParkingManager::Find();
        ASSERT_TRUE(manager);
    }
    // A missing object yields a text with its path, so the comparison fails with the place named
    // instead of dereferencing null.
    std::string Shown(const std::string& path) {
        SceneObject* o = At(path);
        return o ? o->GetComponent<Text>()->text : "(missing " + path + ")";
    }
    // Sets both marker flags directly instead of driving into the bay; 4.5 s covers the 4 s of
    // parking that a pass takes.
    void Park() {
        manager->tFront = manager->tBack = true;
        Seconds(4.5f);
        ASSERT_EQ(manager->GetOutcome(), ParkingManager::Outcome::Passed);
    }
    ParkingManager* manager = nullptr;
};

TEST(ObjectiveLine, SaysWhatToDoNext) {
    EXPECT_EQ(ObjectiveLine(LevelStage::Hitch, 0, 0), "Hitch the trailer");
    EXPECT_EQ(ObjectiveLine(LevelStage::Checkpoints, 2, 5), "Drive through the checkpoints 2 / 5");
    EXPECT_EQ(ObjectiveLine(LevelStage::Loading, 0, 0), "Stop at the loading point");
    // With a total of 100 the count and the percentage are the same number; unlike the checkpoint
    // line, this one shows no total.
    EXPECT_EQ(ObjectiveLine(LevelStage::Plough, 45, 100), "Plough the marked field 45 %");
    EXPECT_EQ(ObjectiveLine(LevelStage::Park, 0, 0), "Park in the bay");
    EXPECT_EQ(ObjectiveLine(LevelStage::None, 0, 0), "");
}

// A level of its own with every later stage: three checkpoints, a loading point, a hidden bay.
TEST_F(LevelHudTest, TheObjectiveGoesThroughCheckpointsAndLoadingToTheBay) {
    // currentCheckpoint starts at -1, before the first checkpoint, and the bay starts inactive.
    // The scene has no tractor or trailer, so the test makes each stage change itself.
    const char* scene = R"([{"name": "L", "children": [
        {"name": "Manager", "tag": "Manager", "components": [{"type": "ParkingManager"}]},
        {"name": "Chain", "components": [{"type": "CheckpointManager", "fields": {
           "currentCheckpoint": -1, "checkpoints": ["L/Chain/C0", "L/Chain/C1", "L/Chain/C2"]}}],
         "children": [{"name": "C0"}, {"name": "C1"}, {"name": "C2"}]},
        {"name": "Loading", "components": [{"type": "CargoLoading"}]},
        {"name": "Bay", "active": false}]},
      {"name": "HUD", "components": [{"type": "LevelObjective", "fields": {"objectiveText": "HUD/Objective/Label:Text"}}],
       "children": [{"name": "Objective", "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]}])";
    Start("Stages", "none", 1080, 2340, false, WriteContent({{"Stages", scene}}));
    Frames(2);
    auto* chain = E().FindObjectOfType<CheckpointManager>();
    auto* loading = E().FindObjectOfType<CargoLoading>();
    ASSERT_TRUE(chain && loading);
    // The line shown before any call is recorded first, so the list ends with six entries: this
    // one, four from the loop and one for the bay.
    std::vector<std::string> lines{Shown("HUD/Objective/Label")};
    for (int i = 0; i < 4; ++i) {  // the first call shows checkpoint 0, three passes follow
        chain->NextCheckpoint();
        Frames(1);
        lines.push_back(Shown("HUD/Objective/Label"));
    }
    // A completed load leaves FinisheD set and the bay active; both are set here before the next
    // frame runs.
    loading->FinisheD = true;
    At("L/Bay")->SetActive(true);
    Frames(1);
    lines.push_back(Shown("HUD/Objective/Label"));
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Drive through the checkpoints 0 / 3", "Drive through the checkpoints 0 / 3",
                  "Drive through the checkpoints 1 / 3", "Drive through the checkpoints 2 / 3",
                  "Stop at the loading point", "Park in the bay"}));
}

TEST_F(LevelHudTest, TheObjectiveFollowsTheHitchAndTheEnd) {
    Open(0, 1);
    EXPECT_EQ(Shown("HUD/Level/Label"), "Level 2 - with trailer");
    EXPECT_EQ(Shown("HUD/Objective/Label"), "Hitch the trailer");
    EXPECT_TRUE(Active("HUD/NextCam"));  // the chase camera and the fixed view of the hitch
    auto* hitch = At("TrailerLevels/Level1/Trailer")->GetComponent<vehicle::Trailer>();
    // The wide reach lets TryHitch succeed from where the tractor stands, without driving up to
    // the trailer.
    hitch->manualReach = 20;
    ASSERT_TRUE(hitch->TryHitch());
    Frames(1);
    EXPECT_EQ(Shown("HUD/Objective/Label"), "Drive through the checkpoints 0 / 3");
    hitch->Unhitch();
    Frames(1);
    EXPECT_EQ(Shown("HUD/Objective/Label"), "Hitch the trailer");
    hitch->TryHitch();
    Park();
    Frames(1);
    EXPECT_FALSE(Active("HUD/Objective"));  // the panel says the rest
}

TEST_F(LevelHudTest, SpeedAndCameraButton) {
    Open(1, 0);
    EXPECT_EQ(Shown("HUD/Level/Label"), "Level 1 - without trailer");
    // No trailer to hitch.
    EXPECT_EQ(Shown("HUD/Objective/Label"), "Drive through the checkpoints 0 / 3");
    EXPECT_LE(std::stoi(Shown("HUD/Speed/Label")), 1);  // settling at the start
    vehicle::InputManager::Instance().SetScriptedInput(1, 0, 0, 0);
    Seconds(3);
    vehicle::InputManager::Instance().ClearScriptedInput();
    // No frame runs between the end of the 3 s and these reads, so the label and Speed() describe
    // the same moment.
    const std::string speed = Shown("HUD/Speed/Label");
    auto* v = vehicle::SceneManager::Find()->ActivePlayerVehicle();
    EXPECT_EQ(speed, std::to_string(static_cast<int>(std::lround(v->Speed()))) + " km/h");
    EXPECT_GT(std::stoi(speed), 5);
    // No hitch in this level, so no fixed view of it: the chase camera alone, no switch.
    EXPECT_FALSE(Active("HUD/NextCam"));
}

TEST_F(LevelHudTest, TheSuccessPanelShowsWhatWasEarnedAndTheTimes) {
    Open(1, 0);  // untimed
    const int coins = E().Store().GetInt("Coins");
    Park();
    Frames(1);
    ASSERT_TRUE(Active("HUD/Finish"));
    const int earned = E().Store().GetInt("Coins") - coins;
    EXPECT_EQ(earned, 3);  // no bumps: the first reward
    EXPECT_EQ(Shown("HUD/Finish/Coins/Label"), "Coins +3");
    EXPECT_EQ(Shown("HUD/Finish/Experience/Label"), "Experience +3");
    EXPECT_EQ(Shown("HUD/Finish/Time/Label"), "Time 00:05");  // 1 s of driving, 4 s parked
    EXPECT_EQ(Shown("HUD/Finish/Best/Label"), "Best 00:05");  // the first pass is the record
    EXPECT_NEAR(E().Store().GetFloat("BestTime0"), 5.0f, 0.1f);
    EXPECT_FALSE(E().Store().HasPending());
    EXPECT_TRUE(Active("HUD/Finish/Stars/Star3"));

    // A shorter record stands; a stored value that is no time is replaced.
    for (float stored : {3.0f, -1.0f, std::nanf("")}) {
        // Each value is stored after the level opens and before the pass that is measured against
        // it. 3 s beats this run's 5 s and stays; -1 and NaN give way to 5 s. NaN compares unequal
        // to 3, so kept is false for it too.
        Open(1, 0);
        E().Store().SetFloat("BestTime0", stored);
        Park();
        Frames(1);
        const bool kept = stored == 3.0f;
        EXPECT_EQ(Shown("HUD/Finish/Best/Label"), kept ? "Best 00:03" : "Best 00:05");
        EXPECT_NEAR(E().Store().GetFloat("BestTime0"), kept ? 3.0f : 5.0f, 0.1f);
    }

    Open(1, 2);  // 2:30 to play
    // With a time limit the record is the time left, so more is better and the stored 2:20 loses.
    // 150 s less about 5 s leaves a little under 2:25, shown as 02:24.
    E().Store().SetFloat("TruckMinutes2", 2);
    E().Store().SetFloat("TruckSeconds2", 20);
    manager->CountCollision();
    Park();
    Frames(1);
    EXPECT_EQ(Shown("HUD/Finish/Coins/Label"), "Coins +2");
    EXPECT_EQ(Shown("HUD/Finish/Time/Label"), "Time left 02:24");
    EXPECT_EQ(Shown("HUD/Finish/Best/Label"), "Best 02:24 left");  // the record beaten
}

TEST_F(LevelHudTest, TheFailurePanelSaysWhy) {
    struct Case {
        const char* what;
        int level;
        std::string reason;
    };
    for (const Case& c : {Case{"four bumps", 0, "Four bumps: the level is failed."},
                          Case{"time out", 2, "The time ran out."},
                          Case{"failure zone", 0, "You left the farm."}}) {
        SCOPED_TRACE(c.what);
        Open(1, c.level);
        // The zone case shares level 0 with the bumps and is told apart by its reason text;
        // changing that text in the table alone would send it to the bumps branch. The comma
        // operator keeps both calls inside the loop, the count first.
        if (c.reason == "You left the farm.")
            manager->ZoneFailed(c.reason);
        else if (c.level == 2)
            manager->TimeFailed();
        else
            for (int i = 0; i < 4; ++i) manager->CountCollision(), manager->CollisionsFailed();
        Frames(1);
        ASSERT_TRUE(Active("HUD/Failed"));
        EXPECT_EQ(Shown("HUD/Failed/Reason"), c.reason);
    }
}

}  // namespace
}  // namespace furrow::test
