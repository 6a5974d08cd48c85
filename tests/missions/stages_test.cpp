// The road of a level through real triggers: checkpoints in order, the stage switch on the
// trailer's arrival, failure zones, the rock trap, the count-down and the elapsed-time label.
#include "core/time.h"
#include "engine/audio/audio_source.h"
#include "missions/checkpoint_manager.h"
#include "missions/entermission.h"
#include "missions/level_failed_collider.h"
#include "missions/loading_timer.h"
#include "missions/parking_manager.h"
#include "missions/pause_men.h"
#include "missions/timer.h"
#include "missions/vehicle_reset.h"
#include "packages/ads/ads_mediation.h"
#include "tests/missions/stage_fixture.h"
#include "tests/support/alloc_counter.h"

namespace furrow::test {
namespace {

// ---- checkpoints

const char* kRoute = R"(,
  {"name": "Route", "components": [{"type": "CheckpointManager", "fields": {"currentCheckpoint": -1,
     "checkpoints": ["Route/C0", "Route/C1", "Route/C2"]}}], "children": [
     {"name": "C0", "position": [0, 0.5, 30], "components": [{"type": "BoxCollider", "fields": {"size": [4, 1, 1], "isTrigger": true}}, {"type": "Checkpoint"}]},
     {"name": "C1", "position": [20, 0.5, 30], "components": [{"type": "BoxCollider", "fields": {"size": [4, 1, 1], "isTrigger": true}}, {"type": "Checkpoint"}]},
     {"name": "C2", "position": [40, 0.5, 30], "components": [{"type": "BoxCollider", "fields": {"size": [4, 1, 1], "isTrigger": true}}, {"type": "Checkpoint"}]}]})";

// Route's three markers and the Lone one stand 20 m apart along x and are 4 m wide, so a drive at
// one x can reach only the marker placed there.
class CheckpointTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // Lone is a root object outside Route and is not in the manager's list, which is what the
        // test of a marker without a manager needs.
        Level(TractorJson(0, 0.5f, -20) + kRoute + R"(,
          {"name": "Reset", "components": [{"type": "VehicleReset"}]},
          {"name": "Lone", "position": [-20, 0.5, 30], "components": [{"type": "BoxCollider", "fields": {"size": [4, 1, 1], "isTrigger": true}}, {"type": "Checkpoint"}]})");
        route = Script<CheckpointManager>("Route");
        // A fatal failure here keeps GoogleTest from running the test body, so the tests can use
        // the pointer unchecked.
        ASSERT_TRUE(route);
    }
    // Drives the tractor's hull through the marker at `x` and out again.
    void DriveThrough(float x) {
        // The marker's near face is at z 29.5, so at z 28 it is the front of the hull that
        // overlaps it, not the tractor's centre.
        Place("Tractor", {x, 0.5f, 28});
        // Backing out to z -20 ends the overlap, so the next drive counts as a new entry even at
        // the same marker.
        Place("Tractor", {x, 0.5f, -20});
    }
    std::vector<bool> Shown() {
        return {Active("Route/C0"), Active("Route/C1"), Active("Route/C2")};
    }
    // Borrowed from the loaded scene; the fixture never deletes it.
    CheckpointManager* route = nullptr;
};

TEST_F(CheckpointTest, MarkersArePassedInOrderAndOneOutOfTurnDoesNotCount) {
    // The scene text does not switch the markers off, so this shows that they are hidden as the
    // level starts, while the index is still -1.
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
    route->NextCheckpoint();  // the chain starts (a camera zone's reveal)
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));

    DriveThrough(20);  // the hidden second marker's place
    EXPECT_EQ(route->currentCheckpoint, 0);
    DriveThrough(0);
    // Passing the current marker does two things: the index moves from 0 to 1, and the shown
    // marker changes from C0 to C1.
    EXPECT_EQ(route->currentCheckpoint, 1);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Script<VehicleReset>("Reset")->resetPoint.Get(),
              At("Route/C0"));  // resets start here

    At("Route/C2")->SetActive(true);  // shown out of turn (by a group reveal): no short cut
    DriveThrough(40);
    EXPECT_EQ(route->currentCheckpoint, 1);
    DriveThrough(20);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
    DriveThrough(40);
    // The index ends one past the last marker: 3 for a route of indices 0 to 2, with nothing left
    // to show.
    EXPECT_EQ(route->currentCheckpoint, 3);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
}

TEST_F(CheckpointTest, AMarkerWithoutAManagerIsPassedAloneAndSaysSoOnce) {
    DriveThrough(-20);
    EXPECT_FALSE(Active("Lone"));
    // The route has not been started, so -1 also shows that the lone marker did not advance a
    // manager it does not belong to.
    EXPECT_EQ(route->currentCheckpoint, -1);
    EXPECT_EQ(Count("Checkpoint Lone has no CheckpointManager."), 1);
}

TEST_F(CheckpointTest, AShownMarkerPulsesBetweenItsHeightsAndItsVolumeFollows) {
    route->NextCheckpoint();
    Transform& t = At("Route/C0")->GetTransform();
    Seconds(0.5f);  // eased in from the scene's height
    // Both start outside the expected range, so the first sampled frame replaces them.
    float low = 100, high = 0;
    for (int f = 0; f < 90; ++f) {
        Frames(1);
        low = std::min(low, t.LocalScale().y);
        high = std::max(high, t.LocalScale().y);
    }
    // The sampling runs for 90 frames, 1.5 s at 60 a second, and must catch both ends of the
    // pulse. The wait further down also relies on the height climbing past 3 again.
    EXPECT_GT(high, 3.0f);
    EXPECT_LT(low, 2.2f);
    EXPECT_GE(low, 1.4f);
    // Tall, its trigger reaches a tractor driven 1.2 m above the road.
    while (t.LocalScale().y < 3.0f) Frames(1);
    // The box is 1 m tall around y 0.5, so at scale 3 it reaches up to about 2.0, against 1.0 at
    // scale 1. That is what lets it meet a tractor centred at 1.7.
    Place("Tractor", {0, 1.7f, 28});
    EXPECT_EQ(route->currentCheckpoint, 1);
}

// ---- stage switch

class EntermissionTest : public StageTest {
protected:
    // The stages start as the exact opposite of what the zone should leave: S0 off, S1 and S2 on.
    // A switch therefore has to change all three, and a partial one shows up. The zone spans z 8
    // to 12, and both vehicles start 20 m to its sides.
    void SetUp() override {
        StageTest::SetUp();
        Level(TractorJson(-20, 0.5f, 0) + "," +
              TractorJson(20, 0.5f, 0, false, "Trailer", "Trailer") + R"(,
          {"name": "Zone", "position": [0, 0.5, 10], "components": [
             {"type": "BoxCollider", "fields": {"size": [6, 3, 4], "isTrigger": true}},
             {"type": "Entermission", "fields": {"Level00": "S0", "Level01": "S1", "Level02": "S2", "Level0": true}}]},
          {"name": "S0", "active": false}, {"name": "S1"}, {"name": "S2"})");
    }
    std::vector<bool> Stages() { return {Active("S0"), Active("S1"), Active("S2")}; }
};

TEST_F(EntermissionTest, TheTrailersArrivalSwitchesTheStagesAndTheTractorAloneChangesNothing) {
    // The tractor stays in the zone for the rest of the test, so its presence is also shown not to
    // matter when the zone is enabled again.
    Place("Tractor", {0, 0.5f, 8});
    EXPECT_EQ(Stages(), (std::vector<bool>{false, true, true}));
    Script<Entermission>("Zone")->SetEnabled(false);  // a stage zone switched off
    Place("Trailer", {0, 0.5f, 8});
    EXPECT_EQ(Stages(), (std::vector<bool>{false, true, true}));
    // The trailer is taken out before the zone is enabled, so that the placement after it is a
    // fresh entry rather than an overlap begun while the zone was off.
    Place("Trailer", {20, 0.5f, 0});
    Script<Entermission>("Zone")->SetEnabled(true);
    Place("Trailer", {0, 0.5f, 8});
    EXPECT_EQ(Stages(), (std::vector<bool>{true, false, false}));
}

// ---- failure zone and rock trap

const char* kFailureLevel = R"(,
  {"name": "Ads", "tag": "Ads", "components": [{"type": "Mediation_Manager"}]},
  {"name": "Manager", "tag": "Manager", "components": [{"type": "ParkingManager", "fields": {
     "FailedMenu": "UI/Failed", "FailedReason": "UI/Failed/Reason:Text"}}]},
  {"name": "Pause", "components": [{"type": "PauseMen", "fields": {"PauseMenu": "UI/PauseMenu", "LoadingScreen": "UI/Loading"}}]},
  {"name": "Water", "position": [0, 0.5, 50], "components": [
     {"type": "BoxCollider", "fields": {"size": [10, 3, 10], "isTrigger": true}}, {"type": "AudioSource", "fields": {"playOnCreate": false}},
     {"type": "LevelFailedcollider", "fields": {"Outofterrain": "UI/OutOfTerrain", "AlarmSound": "Water:AudioSource", "clipLost": "lost",
        "reason": "You drove into the pond."}}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [200, 1, 200]}}]},
  {"name": "Trap", "position": [0, 0.5, 10], "components": [
     {"type": "BoxCollider", "fields": {"size": [6, 3, 4], "isTrigger": true}},
     {"type": "landsliding", "fields": {"rock1": "Rock1:RigidBody", "rock2": "Rock2:RigidBody", "rock3": "Rock3:RigidBody"}}]},
  {"name": "Rock1", "position": [-3, 6, 14], "components": [{"type": "RigidBody", "fields": {"isKinematic": true, "mass": 200}}, {"type": "SphereCollider"}]},
  {"name": "Rock2", "position": [0, 6, 14], "components": [{"type": "RigidBody", "fields": {"isKinematic": true, "mass": 200}}, {"type": "SphereCollider"}]},
  {"name": "Rock3", "position": [3, 6, 14], "components": [{"type": "RigidBody", "fields": {"isKinematic": true, "mass": 200}}, {"type": "SphereCollider"}]},
  {"name": "Bale", "position": [30, 1, 0], "components": [{"type": "RigidBody", "fields": {"isKinematic": true}}, {"type": "BoxCollider"}]},
  {"name": "UI", "children": [{"name": "Failed", "active": false, "children": [{"name": "Reason", "components": [{"type": "Text"}]}]},
     {"name": "OutOfTerrain", "active": false}, {"name": "PauseMenu", "active": false}, {"name": "Loading", "active": false}]},
  {"name": "Garage"})";

class ZoneTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        Level(TractorJson(0, 0.5f, -20) + kFailureLevel, "ready");
        manager = ParkingManager::Find();
        ASSERT_TRUE(manager);
    }
    ParkingManager* manager = nullptr;
};

TEST_F(ZoneTest, AFailureZoneFailsTheLevelOnceAndResumeDoesNotUnfreezeIt) {
    // Waiting out the guard matters for the Escape check below: the menu must stay closed because
    // the level has failed, not because it is too early to pause.
    Seconds(3.1f);  // past the pause guard
    Place("Tractor", {0, 0.5f, 50});
    EXPECT_EQ(manager->GetOutcome(), ParkingManager::Outcome::Failed);
    EXPECT_TRUE(Active("UI/Failed"));
    EXPECT_EQ(At("UI/Failed/Reason")->GetComponent<Text>()->text, "You drove into the pond.");
    EXPECT_TRUE(Active("UI/OutOfTerrain"));
    EXPECT_TRUE(ads::AdsMediation::Instance().IsBannerShown());
    EXPECT_TRUE(Script<AudioSource>("Water")->IsPlaying());
    EXPECT_EQ(Time::Scale(), 0.0f);
    EXPECT_EQ(E().Store().GetInt("TotalFailed"), 1);

    // Time is already stopped here, so the key goes through frames that still run at scale 0.
    E().InputData().QueueKey(Key::Escape, true);
    E().InputData().QueueKey(Key::Escape, false);
    Frames(2);
    EXPECT_FALSE(Active("UI/PauseMenu"));
    // Resume is called directly, as a button would do it, because the menu never opened. It must
    // neither restart time nor count a second failure.
    Script<PauseMen>("Pause")->Resume();
    Frames(2);
    EXPECT_EQ(Time::Scale(), 0.0f);
    EXPECT_EQ(E().Store().GetInt("TotalFailed"), 1);
}

TEST_F(ZoneTest, AZoneLeavesALevelThatHasEndedAsItEnded) {
    // The level is ended by a direct call with its own reason, so a later overwrite by the pond's
    // text would be visible.
    manager->ZoneFailed("first");
    // With time running again, a frozen clock cannot be what keeps the zone quiet; only the
    // level's ended state can.
    Time::SetScale(1);  // as a stray un-freeze would
    Place("Tractor", {0, 0.5f, 50});
    EXPECT_EQ(At("UI/Failed/Reason")->GetComponent<Text>()->text, "first");
    EXPECT_FALSE(Active("UI/OutOfTerrain"));
    EXPECT_EQ(E().Store().GetInt("TotalFailed"), 1);
}

TEST_F(ZoneTest, RocksFallOnlyWhenTheTractorDrivesIntoTheTrap) {
    // The bale is a body too and lands in the middle of the trap, so the rocks staying at 6 shows
    // that the trap tells the tractor from other bodies.
    Place("Bale", {0, 1, 10});
    Seconds(1);
    EXPECT_NEAR(At("Rock2")->GetTransform().Position().y, 6, 0.01f);
    EXPECT_TRUE(Script<RigidBody>("Rock2")->isKinematic);
    Place("Tractor", {0, 0.5f, 8});
    Seconds(1);
    for (const char* rock : {"Rock1", "Rock2", "Rock3"}) {
        SCOPED_TRACE(rock);
        EXPECT_FALSE(Script<RigidBody>(rock)->isKinematic);
        // A second of free fall at ordinary gravity is about 4.9 m, from 6 down to about 1.1, so
        // the limit of 3 leaves a wide margin. The ground's top is at 0.
        EXPECT_LT(At(rock)->GetTransform().Position().y, 3);
    }
}

// ---- count-down and elapsed time

const char* kClocks = R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Count", "components": [{"type": "UIRect", "fields": {"sizeDelta": [300, 300]}}, {"type": "Image"},
               {"type": "LoadingTimer", "fields": {"Duration": 5, "uiFill": "Canvas/Count:Image", "uiText": "Canvas/Count/Label:Text"}}],
             "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
            {"name": "Elapsed", "components": [{"type": "UIRect"}, {"type": "Text"}, {"type": "Timer", "fields": {"timerLabel": "Canvas/Elapsed:Text"}}]}]})";

class ClockTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        Level(kClocks);
        count = Script<LoadingTimer>("Canvas/Count");
        timer = Script<Timer>("Canvas/Elapsed");
        ASSERT_TRUE(count && timer);
    }
    std::string CountText() { return At("Canvas/Count/Label")->GetComponent<Text>()->text; }
    float Fill() { return At("Canvas/Count")->GetComponent<Image>()->fillAmount; }
    std::string Elapsed() { return At("Canvas/Elapsed")->GetComponent<Text>()->text; }
    // The elapsed-time label on the next frame when the level started `seconds` before it.
    std::string ElapsedAt(double seconds) {
        // One frame is added because the label is read after the next frame. With the clock at 10
        // and 75.254 asked for, the start becomes about -65.237; a frame later the clock is 10.017
        // and the difference is 75.254 again. A negative start is fine.
        timer->starttime = static_cast<float>(Time::GameTimeExact() + 1.0 / 60 - seconds);
        Frames(1);
        return Elapsed();
    }
    void Tap() {
        Vec2 c = ui::ScreenRect(*At("Canvas/Count")).Center();
        // Press and release go into separate frames, so the count-down sees a whole tap. The point
        // is taken from the laid-out rectangle and so does not depend on the screen size.
        E().InputData().QueueTouch(0, TouchPhase::Began, c);
        Frames(1);
        E().InputData().QueueTouch(0, TouchPhase::Ended, c);
        Frames(1);
    }
    LoadingTimer* count = nullptr;
    Timer* timer = nullptr;
};

TEST_F(ClockTest, TheCountDownShowsEachNumberForASecondThenEndsAtNormalSpeed) {
    std::vector<std::string> shown{CountText()};
    // Holds the frame at which each label first appeared, with 0 for the one present from the
    // start; it runs parallel to the list of labels.
    std::vector<int> at{0};
    EXPECT_EQ(shown[0], "05");
    EXPECT_EQ(Fill(), 1.0f);
    // Five changes of about 61 frames come to some 305, so the cap of 400 only matters when the
    // count-down stalls.
    for (int f = 1; f < 400 && shown.back() != "00"; ++f) {
        Frames(1);
        if (CountText() != shown.back()) {
            shown.push_back(CountText());
            at.push_back(f);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"05", "04", "03", "02", "01", "00"}));
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 61, 1);
    EXPECT_EQ(Fill(), 0.0f);
    // Reaching "00" is not yet the end: the last number is held for a while before the end is
    // logged.
    EXPECT_EQ(Count("End"), 0);
    // Half speed is set on purpose, so that reading 1 afterwards shows the end of the count-down
    // restored it.
    Time::SetScale(0.5f);
    Seconds(2.5f);
    EXPECT_EQ(Count("End"), 1);
    EXPECT_EQ(Time::Scale(), 1.0f);
}

TEST_F(ClockTest, ATapHoldsTheCountDownUntilTheNextTap) {
    // The first change comes after about 61 frames and this is 72, so "04" is showing and its
    // second is partly used.
    Seconds(1.2f);
    ASSERT_EQ(CountText(), "04");
    Tap();
    EXPECT_TRUE(count->Pause);
    Seconds(3);
    EXPECT_EQ(CountText(), "04");
    Tap();
    EXPECT_FALSE(count->Pause);
    EXPECT_EQ(CountText(), "03");  // the second that was running when it was held
    // 66 frames are just over one step of about 61, so exactly one more number goes by.
    Seconds(1.1f);
    EXPECT_EQ(CountText(), "02");
}

TEST_F(ClockTest, TheElapsedTimeReadsMinutesSecondsAndHundredths) {
    // The fraction is cut, not rounded: 59.995 stays at 99 hundredths instead of turning into a
    // minute. The inputs keep a few thousandths away from the next hundredth, so float rounding of
    // the start time cannot tip them over.
    EXPECT_EQ(ElapsedAt(59.995), "00 : 59 : 99");
    EXPECT_EQ(ElapsedAt(60.004), "01 : 00 : 00");
    EXPECT_EQ(ElapsedAt(75.254), "01 : 15 : 25");
    // The label follows game time, so at scale 0 it must stand still although frames go on.
    Time::SetScale(0);
    const std::string stopped = Elapsed();
    Frames(30);
    EXPECT_EQ(Elapsed(), stopped);
}

// ---- steady state

TEST_F(StageTest, EveryStageScriptRunsItsFramesWithoutAllocating) {
    // The route and failure texts begin with their own comma; the clocks and the tractor do not,
    // hence the one added between them.
    Level(kClocks + std::string(",") + TractorJson(0, 0.5f, -20, true) + kRoute + kFailureLevel +
          R"(,
      {"name": "Stage", "position": [0, 0.5, -60], "components": [{"type": "BoxCollider", "fields": {"size": [6, 3, 4], "isTrigger": true}},
         {"type": "Entermission"}]},
      {"name": "Loading", "components": [{"type": "CargoLoading"}]})");
    // Counting from 100 keeps the count-down running through the warm-up and the measured frames,
    // about 3.5 s in all.
    Script<LoadingTimer>("Canvas/Count")->Being(100);
    Script<CheckpointManager>("Route")->NextCheckpoint();  // a marker pulsing, its trigger resized
    // Lets work done once at the start, and its allocations, finish before counting begins.
    Seconds(1.5f);
    // Without a shown marker the pulse would be idle and a count of zero would prove less.
    ASSERT_TRUE(Active("Route/C0"));
    // 120 frames are nearly two steps of the count-down, so at least one change of its label falls
    // inside the measured stretch.
    const long allocations = CountAllocations([&] { Frames(120); });
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace furrow::test
