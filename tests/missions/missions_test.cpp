#include "core/engine.h"
#include "core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "missions/parking_manager.h"
#include "missions/pause_men.h"
#include "missions/success.h"
#include "packages/ads/ads_mediation.h"
#include "tests/shell/shell_fixture.h"

namespace furrow::test {
namespace {

// A level of the test's own: a manager with its panels, a bay, two obstacles and a "Player" box
// body that tests push around; the pause menu; the ads controller.
const char* kLevel = R"([
  {"name": "Ads", "tag": "Ads", "components": [{"type": "Mediation_Manager"}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [200, 1, 200]}}]},
  {"name": "Manager", "tag": "Manager", "components": [{"type": "ParkingManager", "fields": {
     "FinishMenu": "UI/Finish", "success": "UI/Finish:Success", "TimerCountMen": "UI/Countdown",
     "Controller": "UI/Controls", "FailedMenu": "UI/Failed", "CountDownText": "UI/Countdown/Digit:Text",
     "ParkRenderer": "Bay:MeshRenderer", "star1": "UI/Finish/Star1", "star2": "UI/Finish/Star2",
     "star3": "UI/Finish/Star3", "clipSucces": "success", "clipLost": "lost",
     "TimeDownMenu": "UI/Time", "_text": "UI/Time/Label:Text"}}]},
  {"name": "Bay", "position": [0, 0, 30], "components": [{"type": "MeshFilter", "fields": {"mesh": "plane"}},
     {"type": "MeshRenderer"}]},
  {"name": "Crate1", "position": [10, 0.5, 0], "components": [{"type": "BoxCollider"}, {"type": "CollisionItem"}]},
  {"name": "Crate2", "position": [-10, 0.5, 0], "components": [{"type": "BoxCollider"}, {"type": "CollisionItem"}]},
  {"name": "Tractor", "tag": "Player", "position": [0, 0.5, 0], "components": [
     {"type": "RigidBody", "fields": {"mass": 1000, "freezeRotation": true}}, {"type": "BoxCollider", "fields": {"size": [2, 1, 3]}}]},
  {"name": "Cart", "position": [0, 0.5, -10], "components": [
     {"type": "RigidBody", "fields": {"mass": 500, "freezeRotation": true}}, {"type": "BoxCollider"}]},
  {"name": "Pause", "components": [{"type": "PauseMen", "fields": {"PauseMenu": "UI/PauseMenu", "LoadingScreen": "UI/Loading"}}]},
  {"name": "UI", "children": [
     {"name": "Controls"},
     {"name": "Countdown", "active": false, "children": [{"name": "Digit", "components": [{"type": "Text"}]}]},
     {"name": "Time", "active": false, "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
     {"name": "Finish", "active": false, "components": [{"type": "Success", "fields": {
        "LoadingScreen": "UI/Loading", "Timermen": "UI/Timermen"}}],
      "children": [{"name": "Star1", "active": false}, {"name": "Star2", "active": false}, {"name": "Star3", "active": false}]},
     {"name": "Failed", "active": false},
     {"name": "PauseMenu", "active": false},
     {"name": "Loading", "active": false},
     {"name": "Timermen", "active": false}]},
  {"name": "Garage"}])";

class MissionTest : public ShellTest {
protected:
    void Open(const std::string& ads = "none", int level = 0, int unlocked = 1) {
        if (content_.empty()) content_ = WriteContent({{"MainLevel", kLevel}, {"Garage", "[]"}});
        Start("Garage", ads, 1080, 2340, false, content_);
        E().Store().SetInt("TruckLevelID", level);
        E().Store().SetInt("TruckLevelNum", unlocked);
        E().LoadSceneNow("MainLevel");
        Frames(1);
        manager = At("Manager")->GetComponent<ParkingManager>();
    }
    std::string Digit() { return At("UI/Countdown/Digit")->GetComponent<Text>()->text; }
    void Park(bool on) { manager->tFront = manager->tBack = on; }
    // Drives the player's box into an obstacle at `speed` m/s along x.
    void Bump(const char* crate, float speed) {
        SceneObject* player = At("Tractor");
        SceneObject* target = At(crate);
        Vec3 from = target->GetTransform().Position() - Vec3{Mathf::Sign(target->GetTransform().Position().x) * 4, 0, 0};
        auto* body = player->GetComponent<RigidBody>();
        player->GetTransform().SetPosition(from);
        body->SetVelocity({Mathf::Sign(target->GetTransform().Position().x) * speed, 0, 0});
        Seconds(0.5f);
        body->SetVelocity({});
        player->GetTransform().SetPosition({0, 0.5f, 0});
        Frames(2);
    }
    ParkingManager* manager = nullptr;
    std::string content_;
};

TEST_F(MissionTest, ParkingBrieflyCountsDownAndResetsWithoutPassing) {
    Open();
    Park(true);
    std::vector<std::string> shown;
    for (int f = 0; f < 234; ++f) {  // 3.9 s
        Frames(1);
        if (shown.empty() || shown.back() != Digit()) shown.push_back(Digit());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_TRUE(Active("UI/Countdown"));
    Park(false);
    Frames(1);
    EXPECT_EQ(Digit(), "3");
    EXPECT_FALSE(Active("UI/Countdown"));
    Seconds(1);
    EXPECT_FALSE(manager->FinisheD);
    // Parking again restarts the full 4 s.
    Park(true);
    Seconds(3.9f);
    EXPECT_FALSE(manager->FinisheD);
    Seconds(0.2f);
    EXPECT_TRUE(manager->FinisheD);
}

struct RatingCase {
    int collisions;
    int coins;     // reward added to "Coins" and "LevelXP"
    const char* star;  // shown star object, "" for none
    int starKey;   // "Star0" afterwards (-1: not written)
};

TEST_F(MissionTest, RatingByCountedCollisions) {
    const RatingCase cases[] = {{0, 3, "Star3", 3}, {1, 2, "Star2", 2}, {2, 1, "Star1", 1}, {3, 0, "", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.collisions) + " collisions");
        std::filesystem::remove(dir_ + "/prefs.sqlite");
        Open("none", 0, 1);
        E().Store().SetInt("Coins", 100);
        E().Store().SetInt("LevelXP", 10);
        manager->CollisionCount = c.collisions;
        Park(true);
        Seconds(4.2f);
        EXPECT_TRUE(manager->FinisheD);
        EXPECT_EQ(E().Store().GetInt("Coins"), 100 + c.coins);
        EXPECT_EQ(E().Store().GetInt("LevelXP"), 10 + c.coins);
        for (const char* s : {"Star1", "Star2", "Star3"}) EXPECT_EQ(Active(std::string("UI/Finish/") + s), std::string(s) == c.star);
        EXPECT_EQ(E().Store().HasKey("Star0") ? E().Store().GetInt("Star0") : -1, c.starKey);
        EXPECT_EQ(E().Store().GetInt("TotalPassed"), 1);
        EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), 2);  // the highest unlocked level was passed
        EXPECT_EQ(Time::Scale(), 0.0f);
        EXPECT_TRUE(Active("UI/Finish"));
        EXPECT_FALSE(Active("UI/Controls"));
        EXPECT_FALSE(E().Store().HasPending());
        // Passing once: the finish does not run again.
        Time::SetScale(1);
        Seconds(5);
        EXPECT_EQ(E().Store().GetInt("TotalPassed"), 1);
    }
}

TEST_F(MissionTest, ReplayingAnEarlierLevelUnlocksNothing) {
    Open("none", 0, 3);
    Park(true);
    Seconds(4.2f);
    EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), 3);
    EXPECT_EQ(E().Store().GetInt("PassedLevels"), 0);
}

TEST_F(MissionTest, CollisionsCountOncePerObstacleWithinTheGraceTime) {
    Open();
    Bump("Crate1", 8);
    EXPECT_EQ(manager->CollisionCount, 1);
    Bump("Crate1", 8);  // within 3 s of the first
    EXPECT_EQ(manager->CollisionCount, 1);
    Bump("Crate2", 8);
    EXPECT_EQ(manager->CollisionCount, 2);
    Seconds(3);
    Bump("Crate1", 8);
    EXPECT_EQ(manager->CollisionCount, 3);
    EXPECT_EQ(E().Store().GetInt("TotalCollisions"), 3);
    EXPECT_FALSE(E().Store().HasPending());  // every collision event flushes
    // A body that is not the player counts nothing.
    SceneObject* cart = At("Cart");
    cart->GetTransform().SetPosition({6, 0.5f, 0});
    cart->GetComponent<RigidBody>()->SetVelocity({8, 0, 0});
    Seconds(1);
    EXPECT_EQ(manager->CollisionCount, 3);
}

TEST_F(MissionTest, TheFourthCollisionFailsEvenDuringTheCountdown) {
    Open();
    manager->CollisionCount = 3;
    Park(true);
    Seconds(1);
    Bump("Crate2", 8);
    EXPECT_TRUE(Active("UI/Failed"));
    EXPECT_FALSE(Active("UI/Controls"));
    EXPECT_TRUE(At("Tractor")->GetComponent<RigidBody>()->isKinematic);
    EXPECT_EQ(E().Store().GetInt("TotalFailed"), 1);
    EXPECT_EQ(At("Manager")->GetComponent<ParkingManager>(), nullptr);
    Seconds(5);
    EXPECT_FALSE(Active("UI/Finish"));
}

TEST_F(MissionTest, TimeLimitLabelsAndFailure) {
    Open();
    manager->timeLimit = true;
    manager->minutes = 1;
    manager->seconds = 59;
    Text* label = At("UI/Time/Label")->GetComponent<Text>();
    Frames(1);
    EXPECT_EQ(label->text, "01:58");
    bool sawRollover = false, negative = false;
    float elapsed = 1.0f / 60;
    while (!Active("UI/Failed") && elapsed < 200) {
        float minutesBefore = manager->minutes;
        Frames(1);
        elapsed += 1.0f / 60;
        // Minute 1 ends: minutes 0 and the seconds start again at 59, not 60.
        if (minutesBefore == 1 && manager->minutes == 0) sawRollover = manager->seconds == 59;
        negative = negative || label->text.find('-') != std::string::npos;
    }
    EXPECT_TRUE(sawRollover);
    EXPECT_FALSE(negative);
    EXPECT_NEAR(elapsed, 118.0f, 1.0f);
    EXPECT_EQ(label->text, "00:00");
    EXPECT_EQ(E().Store().GetInt("TotalFailed"), 1);
    EXPECT_EQ(Time::Scale(), 0.0f);
    EXPECT_EQ(TimeLabel(2, 5.7f, true), "02:05");
    EXPECT_EQ(TimeLabel(2, 5.7f, false), "2:5");
}

TEST_F(MissionTest, SuccessButtonsWithAndWithoutAnInterstitial) {
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "interstitial ready" : "no interstitial");
        log.clear();
        Open(ready ? "ready" : "none", 2, 3);
        Park(true);
        Seconds(4.2f);
        auto* success = At("UI/Finish")->GetComponent<Success>();
        success->Continue();
        EXPECT_EQ(E().Store().GetInt("TruckLevelID"), 3);
        EXPECT_EQ(E().Store().GetInt("adtypee"), 2);
        EXPECT_TRUE(Active("UI/Loading"));
        EXPECT_EQ(Time::Scale(), 1.0f);
        Seconds(0.65f);
        if (ready) {
            EXPECT_EQ(ads::AdsMediation::Instance().Showing(), ads::Overlay::Interstitial);
            ads::AdsMediation::Instance().Skip();
            Frames(2);
            EXPECT_EQ(At("UI/Finish")->IsActiveSelf(), false);  // a fresh level scene
        } else {
            EXPECT_EQ(Count("Timermen set active."), 1);
            EXPECT_TRUE(Active("UI/Timermen"));
            Seconds(9.9f);
            EXPECT_TRUE(Active("UI/Timermen"));
            Seconds(0.2f);
            EXPECT_FALSE(Active("UI/Timermen"));  // reloaded
        }
        EXPECT_EQ(E().ActiveSceneName(), "MainLevel");
    }
    // Exit stores 5 without a flush and loads the garage 0.5 s later.
    Open("none");
    Park(true);
    Seconds(4.2f);
    log.clear();
    At("UI/Finish")->GetComponent<Success>()->Exit();
    EXPECT_TRUE(E().Store().HasPending());
    EXPECT_FALSE(Active("UI/Loading"));
    Seconds(0.55f);
    EXPECT_EQ(Count("Ad not loaded"), 1);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");
}

TEST_F(MissionTest, PauseGuardResumeRetryAndExit) {
    Open("none");
    auto* pause = At("Pause")->GetComponent<PauseMen>();
    auto press = [&] {
        E().InputData().QueueKey(Key::Escape, true);
        E().InputData().QueueKey(Key::Escape, false);
        Frames(2);
    };
    Seconds(1);
    press();
    EXPECT_FALSE(Active("UI/PauseMenu"));
    Seconds(3);
    press();
    EXPECT_TRUE(Active("UI/PauseMenu"));
    EXPECT_EQ(Time::Scale(), 0.0f);
    EXPECT_TRUE(Active("UI/Countdown") == false);
    pause->Resume();
    EXPECT_FALSE(Active("UI/PauseMenu"));
    EXPECT_EQ(Time::Scale(), 1.0f);
    EXPECT_FALSE(ads::AdsMediation::Instance().IsBannerShown());

    pause->Pause();
    pause->Retry();
    EXPECT_EQ(E().Store().GetInt("adtypee"), 4);
    EXPECT_FALSE(E().Store().HasPending());
    EXPECT_TRUE(Active("UI/Loading"));
    Seconds(0.55f);
    EXPECT_EQ(Count("Ad not loaded"), 1);
    EXPECT_FALSE(Active("UI/Loading"));  // the level was reloaded

    Seconds(3.1f);
    pause = At("Pause")->GetComponent<PauseMen>();
    pause->Exit();
    EXPECT_EQ(E().Store().GetInt("adtypee"), 5);
    EXPECT_TRUE(E().Store().HasPending());  // Exit does not flush
    Seconds(0.55f);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");

    // With an interstitial the controller makes the scene change for code 4.
    log.clear();
    Open("ready");
    Seconds(3.1f);
    pause = At("Pause")->GetComponent<PauseMen>();
    pause->Retry();
    Seconds(0.55f);
    EXPECT_EQ(Count("Ad Available"), 1);
    EXPECT_EQ(ads::AdsMediation::Instance().Showing(), ads::Overlay::Interstitial);
}

}  // namespace
}  // namespace furrow::test

namespace furrow::test {
namespace {

TEST_F(ShellTest, LevelTypeShowsOneVariant) {
    const char* scene = R"([{"name": "Switch", "components": [{"type": "WithTrailerWithoutTrailer", "fields": {
        "LevelswithTrailer": "T/Levels", "CamerawithTrailer": "T/Camera", "ZoomButtons_Trailer": "T/Zoom",
        "LevelswithoutTrailer": "N/Levels", "CamerawithoutTrailer": "N/Camera", "ZoomButtons_NoTrailer": "N/Zoom"}}]},
      {"name": "T", "children": [{"name": "Levels"}, {"name": "Camera"}, {"name": "Zoom"}]},
      {"name": "N", "children": [{"name": "Levels"}, {"name": "Camera", "active": false}, {"name": "Zoom"}]}])";
    std::string content = WriteContent({{"Level", scene}, {"Menu", "[]"}});
    // stored type → trailer variant shown, no-trailer variant shown ("-": as stored)
    const std::tuple<int, const char*, const char*> cases[] = {{-1, "1", "0"}, {0, "1", "0"}, {1, "0", "1"}, {7, "1", "-"}};
    for (auto& [type, trailer, plain] : cases) {
        SCOPED_TRACE(type);
        std::filesystem::remove(dir_ + "/prefs.sqlite");
        Start("Menu", "none", 1080, 2340, false, content);
        if (type >= 0) E().Store().SetInt("LevelType", type);
        E().LoadSceneNow("Level");
        Frames(1);
        for (const char* part : {"Levels", "Camera", "Zoom"}) {
            EXPECT_EQ(Active(std::string("T/") + part), std::string(trailer) == "1") << part;
            if (std::string(plain) != "-") {
                EXPECT_EQ(Active(std::string("N/") + part), std::string(plain) == "1") << part;
            }
        }
        if (std::string(plain) == "-") {
            EXPECT_FALSE(Active("N/Camera"));  // left as stored
        }
    }
}

}  // namespace
}  // namespace furrow::test
