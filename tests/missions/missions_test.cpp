/*
 * Drives parking missions through the running engine and checks the outcome in the UI, the time
 * scale, the log and the store. A test opens a scene assembled from JSON pieces, parks the tractor
 * by flag or throws it at a crate, and steps frames so that the manager's countdown, time limit
 * and collision count decide the ending. The success and pause scripts are then called directly to
 * see which scene, ad and stored keys follow. Store contents outlive a scene load, so tests that
 * repeat a case clear the store before opening the level again. The last test is separate: it uses
 * its own small scene to check that a stored level type picks one of two object sets.
 */
#include <optional>

#include "core/engine.h"
#include "core/time.h"
#include "core/ui.h"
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
const char* kManager =
    R"({"name": "Manager", "tag": "Manager", "components": [{"type": "ParkingManager", "fields": {
     "FinishMenu": "UI/Finish", "success": "UI/Finish:Success", "TimerCountMen": "UI/Countdown",
     "Controller": "UI/Controls", "FailedMenu": "UI/Failed", "CountDownText": "UI/Countdown/Digit:Text",
     "ParkRenderer": "Bay:MeshRenderer", "star1": "UI/Finish/Star1", "star2": "UI/Finish/Star2",
     "star3": "UI/Finish/Star3", "clipSucces": "success", "clipLost": "lost",
     "TimeDownMenu": "UI/Time", "_text": "UI/Time/Label:Text", "BumpText": "UI/Bumps/Label:Text"}}]})";
// The rest of the level, after its manager (or its level roots).
const char* kLevelRest = R"(,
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
     {"name": "Bumps", "components": [{"type": "Image"}, {"type": "Animator", "fields": {"clips": [
        {"name": "Flash", "length": 0.1, "color": [[0, 1, 0, 0, 1], [0.1, 0, 0, 0, 0.5]]}]}}],
      "children": [{"name": "Label", "components": [{"type": "Text", "fields": {"text": "Bumps: 0"}}]}]},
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

// Opens the scene's JSON list and ends in a comma, while kLevelRest starts with one and closes the
// list, so neither parses alone. The ground is 1 m thick and centred at y = -0.5, which puts its
// top at 0; the tractor, 1 m high and centred at 0.5, rests exactly on it.
const char* kLevelStart =
    R"([{"name": "Ads", "tag": "Ads", "components": [{"type": "Mediation_Manager"}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [200, 1, 200]}}]},
  )";

// The argument must be one or more JSON objects without a leading or trailing comma, because the
// pieces on either side supply both.
std::string LevelScene(const std::string& managers) {
    return kLevelStart + managers + kLevelRest;
}

// The same level as one of three level roots, each with its own manager, under a level loader.
std::string ThreeLevels() {
    std::string roots;
    for (int i = 0; i < 3; ++i) {
        std::string name = "L" + std::to_string(i);
        // The separator goes in front of each root but the first, so the joined list has no stray
        // comma. Roots start switched off, which leaves it to the loader to decide which manager
        // runs.
        roots += std::string(i ? ", " : "") + R"({"name": ")" + name +
                 R"(", "active": false, "children": [)" + kManager + "]}";
    }
    const char* loader = R"({"name": "Levels", "components": [{"type": "LevelLoader", "fields": {
      "Levels": ["Levels/L0", "Levels/L1", "Levels/L2"]}}], "children": [)";
    return loader + roots + "]}";
}

// Adds to the shell fixture a way to open the mission level, and helpers that act on it. The
// manager pointer belongs to the scene that Open loaded last, so it must not be used once that
// scene has been reloaded.
class MissionTest : public ShellTest {
protected:
    // Starts in the garage, stores the level keys and then loads the level, in that order, so the
    // level's scripts find the keys when they first run. One frame passes before the manager is
    // looked up. By default this is level 0 with one level unlocked.
    void Open(const std::string& ads = "none", int level = 0, int unlocked = 1,
              bool threeLevels = false) {
        // A reference to the member, so the assignment below fills the cache. A test that opens
        // the level several times writes its scene files once per variant.
        std::string& content = threeLevels ? threeLevelContent_ : content_;
        if (content.empty()) {
            content =
                WriteContent({{"MainLevel", LevelScene(threeLevels ? ThreeLevels() : kManager)},
                              {"Garage", "[]"}});
        }
        Start("Garage", ads, 1080, 2340, false, content);
        E().Store().SetInt("TruckLevelID", level);
        E().Store().SetInt("TruckLevelNum", unlocked);
        E().LoadSceneNow("MainLevel");
        Frames(1);
        manager = ParkingManager::Find();
    }
    std::string Digit() { return At("UI/Countdown/Digit")->GetComponent<Text>()->text; }
    // Sets both parking flags by hand, so the tractor does not have to stand in the bay and can be
    // bumped elsewhere while it counts as parked.
    void Park(bool on) { manager->tFront = manager->tBack = on; }
    // Drives the player's box into an obstacle at `speed` m/s along x.
    void Bump(const char* crate, float speed) {
        SceneObject* player = At("Tractor");
        SceneObject* target = At(crate);
        // Starts 4 m from the crate on the side of the origin. Crate1 at x = 10 gives a start at x
        // = 6 and a positive speed; Crate2 at x = -10 gives -6 and a negative one. At 8 m/s the
        // half second below covers up to 4 m, enough for the boxes to meet.
        Vec3 from = target->GetTransform().Position() -
                    Vec3{Mathf::Sign(target->GetTransform().Position().x) * 4, 0, 0};
        auto* body = player->GetComponent<RigidBody>();
        player->GetTransform().SetPosition(from);
        body->SetVelocity({Mathf::Sign(target->GetTransform().Position().x) * speed, 0, 0});
        Seconds(0.5f);
        // The speed is cleared before the move back to the origin, or the box would keep sliding
        // from there into the next step of the test.
        body->SetVelocity({});
        player->GetTransform().SetPosition({0, 0.5f, 0});
        Frames(2);
    }
    ParkingManager* manager = nullptr;
    std::string content_, threeLevelContent_;
};

TEST_F(MissionTest, ParkingBrieflyCountsDownAndResetsWithoutPassing) {
    Open();
    Park(true);
    std::vector<std::string> shown;
    for (int f = 0; f < 234; ++f) {  // 3.9 s
        Frames(1);
        // Records a digit only when it differs from the last one, so the list holds the order of
        // the digits rather than one entry per frame. The empty check comes first because back()
        // on an empty vector is undefined.
        if (shown.empty() || shown.back() != Digit()) shown.push_back(Digit());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_TRUE(Active("UI/Countdown"));
    Park(false);
    Frames(1);
    EXPECT_EQ(Digit(), "3");
    EXPECT_FALSE(Active("UI/Countdown"));
    // With the 3.9 s already parked this would make 4.9 s, so a countdown that ran on after
    // leaving the bay would have finished by now.
    Seconds(1);
    EXPECT_FALSE(manager->FinisheD);
    // Parking again restarts the full 4 s.
    Park(true);
    Seconds(3.9f);
    EXPECT_FALSE(manager->FinisheD);
    Seconds(0.2f);
    EXPECT_TRUE(manager->FinisheD);
}

// One row of the rating table: the collisions at the moment of passing and what the player gets
// for them. Passing with three collisions still counts as a pass, but earns no coins and no star.
struct RatingCase {
    int collisions;
    int coins;         // reward added to "Coins" and "LevelXP"
    const char* star;  // shown star object, "" for none
    int starKey;       // "Star0" afterwards (-1: not written)
};

TEST_F(MissionTest, RatingByCountedCollisions) {
    const RatingCase cases[] = {
        {0, 3, "Star3", 3}, {1, 2, "Star2", 2}, {2, 1, "Star1", 1}, {3, 0, "", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.collisions) + " collisions");
        // Each case needs an empty store, since a "Star0" or "TotalPassed" left by the case before
        // would spoil the checks below.
        RemoveStore();
        Open("none", 0, 1);
        // Starting from amounts other than zero shows that the reward is added and does not
        // replace the balance: three stars turn 100 coins into 103 and 10 XP into 13.
        E().Store().SetInt("Coins", 100);
        E().Store().SetInt("LevelXP", 10);
        manager->CollisionCount = c.collisions;
        Park(true);
        Seconds(4.2f);
        EXPECT_TRUE(manager->FinisheD);
        EXPECT_EQ(E().Store().GetInt("Coins"), 100 + c.coins);
        EXPECT_EQ(E().Store().GetInt("LevelXP"), 10 + c.coins);
        for (const char* s : {"Star1", "Star2", "Star3"})
            EXPECT_EQ(Active(std::string("UI/Finish/") + s), std::string(s) == c.star);
        // HasKey separates a key that was never written from a stored 0, which GetInt alone could
        // not tell apart.
        EXPECT_EQ(E().Store().HasKey("Star0") ? E().Store().GetInt("Star0") : -1, c.starKey);
        EXPECT_EQ(E().Store().GetInt("TotalPassed"), 1);
        EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), 2);  // the highest unlocked level was passed
        EXPECT_EQ(Time::Scale(), 0.0f);
        EXPECT_TRUE(Active("UI/Finish"));
        EXPECT_FALSE(Active("UI/Controls"));
        EXPECT_FALSE(E().Store().HasPending());
        // Passing once: the finish does not run again.
        Time::SetScale(1);
        // The tractor is still parked and time runs again, so 5 s would be enough for a second 4 s
        // countdown, and TotalPassed would then be 2.
        Seconds(5);
        EXPECT_EQ(E().Store().GetInt("TotalPassed"), 1);
    }
}

TEST_F(MissionTest, ReplayingAnEarlierLevelUnlocksNothing) {
    // Level 0 is the first level while three are already unlocked, so passing it must leave the
    // unlocked number at 3 and not count as a newly passed level.
    Open("none", 0, 3);
    Park(true);
    Seconds(4.2f);
    EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), 3);
    EXPECT_EQ(E().Store().GetInt("PassedLevels"), 0);
}

// The grace time is kept per obstacle: a second hit on Crate1 about half a second after the first
// is ignored, while Crate2 counts at once. After 3 more seconds Crate1 counts again, which makes
// three.
TEST_F(MissionTest, CollisionsCountOncePerObstacleWithinTheGraceTime) {
    Open();
    auto counter = [&] { return At("UI/Bumps/Label")->GetComponent<Text>()->text; };
    Bump("Crate1", 8);
    EXPECT_EQ(manager->CollisionCount, 1);
    EXPECT_EQ(counter(), "Bumps: 1 / 4");
    EXPECT_EQ(At("UI/Bumps")->GetComponent<Image>()->color.a, 0.5f);  // the flash has run out
    Bump("Crate1", 8);                                                // within 3 s of the first
    EXPECT_EQ(manager->CollisionCount, 1);
    Bump("Crate2", 8);
    EXPECT_EQ(manager->CollisionCount, 2);
    EXPECT_EQ(counter(), "Bumps: 2 / 4");
    Seconds(3);
    Bump("Crate1", 8);
    EXPECT_EQ(manager->CollisionCount, 3);
    EXPECT_EQ(E().Store().GetInt("TotalCollisions"), 3);
    EXPECT_FALSE(E().Store().HasPending());  // every collision event flushes
    // A body that is not the player counts nothing.
    SceneObject* cart = At("Cart");
    // The cart gets the same 4 m run at 8 m/s into Crate1 that the tractor gets in Bump, so the
    // missing "Player" tag is what keeps the count at 3.
    cart->GetTransform().SetPosition({6, 0.5f, 0});
    cart->GetComponent<RigidBody>()->SetVelocity({8, 0, 0});
    Seconds(1);
    EXPECT_EQ(manager->CollisionCount, 3);
}

TEST_F(MissionTest, TheFourthCollisionFailsEvenDuringTheCountdown) {
    Open();
    // Three collisions are set directly, so the single bump below is the fourth and ends the level
    // about a second into the 4 s countdown.
    manager->CollisionCount = 3;
    Park(true);
    Seconds(1);
    Bump("Crate2", 8);
    EXPECT_TRUE(Active("UI/Failed"));
    EXPECT_FALSE(Active("UI/Controls"));
    EXPECT_TRUE(At("Tractor")->GetComponent<RigidBody>()->isKinematic);
    EXPECT_EQ(E().Store().GetInt("TotalFailed"), 1);
    EXPECT_EQ(manager->GetOutcome(), ParkingManager::Outcome::Failed);
    EXPECT_FALSE(manager->IsEnabled());
    // Longer than what was left of the countdown, so a pass that was still pending would show up
    // here.
    Seconds(5);
    EXPECT_FALSE(Active("UI/Finish"));
    EXPECT_EQ(E().Store().GetInt("TotalPassed"), 0);
}

TEST_F(MissionTest, ALevelIsNeverBothPassedAndFailed) {
    {
        SCOPED_TRACE("the time runs out during the countdown");
        Open();
        manager->timeLimit = true;
        manager->minutes = 0;
        // A 1 s limit against a 4 s countdown: the time runs out first, and waiting 5 s goes past
        // both, so a late pass would be seen.
        manager->seconds = 1;
        Park(true);
        Seconds(5);
        EXPECT_TRUE(Active("UI/Failed"));
        EXPECT_FALSE(Active("UI/Finish"));
        EXPECT_EQ(manager->GetOutcome(), ParkingManager::Outcome::Failed);
        EXPECT_EQ(E().Store().GetInt("TotalFailed"), 1);
        EXPECT_EQ(E().Store().GetInt("TotalPassed"), 0);
        EXPECT_FALSE(E().Store().HasKey("Star0"));
        EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), 1);
    }
    {
        SCOPED_TRACE("a time-out and bumps after the pass");
        RemoveStore();
        Open();
        Park(true);
        Seconds(4.2f);
        ASSERT_EQ(manager->GetOutcome(), ParkingManager::Outcome::Passed);
        manager->TimeFailed();
        // Retry runs the clock again for its wait: four bumps then count nothing.
        At("UI/Finish")->GetComponent<Success>()->Retry();
        Bump("Crate1", 8);
        Bump("Crate2", 8);
        // Lets the 3 s grace time of both crates lapse. Without this wait the second pair of bumps
        // would be ignored for that reason, and the zero count would prove less.
        Seconds(3);
        Bump("Crate1", 8);
        Bump("Crate2", 8);
        EXPECT_FALSE(Active("UI/Failed"));
        EXPECT_EQ(manager->CollisionCount, 0);
        EXPECT_EQ(E().Store().GetInt("TotalCollisions"), 0);
        EXPECT_EQ(E().Store().GetInt("TotalFailed"), 0);
        EXPECT_EQ(E().Store().GetInt("TotalPassed"), 1);
    }
}

TEST_F(MissionTest, AnEndedLevelCannotBePausedOrUnfrozen) {
    // Queues the press and the release together so that the key is not left held down for a later
    // call.
    auto escape = [&] {
        E().InputData().QueueKey(Key::Escape, true);
        E().InputData().QueueKey(Key::Escape, false);
        Frames(2);
    };
    // How the level ends, and the time scale it is left at.
    const std::pair<const char*, float> cases[] = {
        {"passed", 0.0f}, {"timed out", 0.0f}, {"four collisions", 1.0f}};
    for (auto& [end, scale] : cases) {
        SCOPED_TRACE(end);
        RemoveStore();
        Open();
        Seconds(3.1f);  // past the pause guard
        if (std::string(end) == "passed") {
            Park(true);
            Seconds(4.2f);
        } else if (std::string(end) == "timed out") {
            manager->TimeFailed();
        } else {
            manager->CollisionCount = 3;
            Bump("Crate1", 8);
        }
        ASSERT_TRUE(manager->HasEnded());
        escape();
        EXPECT_FALSE(Active("UI/PauseMenu"));
        auto* pause = At("Pause")->GetComponent<PauseMen>();
        // Calls the script directly as well, so the refusal is checked in Pause itself and not
        // just on the key's path. A refused pause must not bring up the banner either.
        pause->Pause();
        EXPECT_FALSE(Active("UI/PauseMenu"));
        EXPECT_FALSE(ads::AdsMediation::Instance().IsBannerShown());
        // Resume must not touch the time scale of an ended level: it stays 0 after a pass or a
        // time-out and 1 after the fourth collision.
        pause->Resume();
        EXPECT_EQ(Time::Scale(), scale);
    }
    // The menu was open when the level ended: Resume closes it and the level stays frozen.
    RemoveStore();
    Open();
    Seconds(3.1f);
    auto* pause = At("Pause")->GetComponent<PauseMen>();
    // Here the pause comes before the failure, so Resume has a menu to close but must not set the
    // clock running again.
    pause->Pause();
    manager->TimeFailed();
    pause->Resume();
    EXPECT_FALSE(Active("UI/PauseMenu"));
    EXPECT_TRUE(Active("UI/Failed"));
    EXPECT_EQ(Time::Scale(), 0.0f);
}

TEST_F(MissionTest, RetryOrExitInTheCountdownLeavesWithoutRating) {
    for (const char* ads : {"none", "ready"}) {
        for (bool retry : {true, false}) {
            SCOPED_TRACE(std::string(ads) + (retry ? " retry" : " exit"));
            RemoveStore();
            // The log is cleared for each combination so that the counts below cover one choice; a
            // double press handled twice would give 2.
            log.Clear();
            Open(ads);
            Seconds(3.1f);
            Park(true);
            Seconds(3.6f);  // 0.4 s of the countdown left
            auto* pause = At("Pause")->GetComponent<PauseMen>();
            pause->Pause();
            // A double press is one choice.
            for (int press = 0; press < 2; ++press) {
                if (retry)
                    pause->Retry();
                else
                    pause->Exit();
            }
            // More than the 0.4 s the countdown had left, so if it were still running it would
            // rate the level before the checks.
            Seconds(1);
            EXPECT_EQ(E().Store().GetInt("TotalPassed"), 0);
            EXPECT_FALSE(E().Store().HasKey("Star0"));
            if (std::string(ads) == "ready") {
                EXPECT_EQ(Count("Ad Available"), 1);
                ASSERT_EQ(ads::AdsMediation::Instance().Showing(), ads::Overlay::Interstitial);
                ads::AdsMediation::Instance().Skip();
                Frames(2);
            } else {
                EXPECT_EQ(Count("Ad not loaded"), 1);
            }
            EXPECT_EQ(E().ActiveSceneName(), retry ? "MainLevel" : "Garage");
            EXPECT_EQ(Time::Scale(), 1.0f);
            // The garage scene is an empty list and has no UI, so the loading screen can be
            // checked only after a retry.
            if (retry) {
                EXPECT_FALSE(Active("UI/Loading"));  // a fresh level
            }
        }
    }
}

TEST_F(MissionTest, ResultsAreFiledUnderThePlayedLevel) {
    struct Case {
        int stored, unlocked;
        int played;  // the level root switched on
        int unlockedAfter, passedLevels;
        int next;  // "TruckLevelID" after Continue
    };
    // The stored index may lie outside the list of three. 7 becomes 7 mod 3 = 1, so L1 is played,
    // its results go under "Star1", and Continue stores 2 and not 8. A negative index does not
    // wrap but plays level 0.
    const Case cases[] = {
        {1, 2, 1, 3, 1, 2},
        {7, 2, 1, 3, 1, 2},   // past the list: wraps around
        {-4, 1, 0, 2, 1, 1},  // negative: the first level
        {2, 3, 2, 3, 0, 0},   // the last level opens nothing; Continue starts the list again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        RemoveStore();
        Open("none", c.stored, c.unlocked, true);
        ASSERT_NE(manager, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Active("Levels/L" + std::to_string(i)), i == c.played);
        Park(true);
        Seconds(4.2f);
        ASSERT_TRUE(manager->FinisheD);
        std::string played = std::to_string(c.played);
        EXPECT_EQ(E().Store().GetInt("Star" + played), 3);
        EXPECT_TRUE(E().Store().HasKey("TruckSeconds" + played));
        // When the stored index differs from the played one, nothing may be filed under the stored
        // one. Where they are equal the key must exist, as checked above, so this part is skipped.
        if (c.stored != c.played) {
            EXPECT_FALSE(E().Store().HasKey("Star" + std::to_string(c.stored)));
            EXPECT_FALSE(E().Store().HasKey("TruckSeconds" + std::to_string(c.stored)));
        }
        EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), c.unlockedAfter);
        EXPECT_EQ(E().Store().GetInt("PassedLevels"), c.passedLevels);
        auto* success = At("UI/Finish")->GetComponent<Success>();
        success->Continue();
        success->Continue();  // one press, one level on
        EXPECT_EQ(E().Store().GetInt("TruckLevelID"), c.next);
    }
}

// Plays a limit of 1:59 to its end. Minute 1 lasts 59 s and minute 0 starts again at 59, so
// failure comes after about 118 s and not 119. The label drops fractions, which is why it reads
// 01:58 after the first frame.
TEST_F(MissionTest, TimeLimitLabelsAndFailure) {
    Open();
    manager->timeLimit = true;
    manager->minutes = 1;
    manager->seconds = 59;
    Text* label = At("UI/Time/Label")->GetComponent<Text>();
    Frames(1);
    EXPECT_EQ(label->text, "01:58");
    bool sawRollover = false, negative = false;
    // Counts the frame already run above. The 200 s cap in the loop condition ends the test if the
    // failure never comes.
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
    // The seconds are cut and not rounded, so 5.7 shows as 5; the flag chooses whether both
    // numbers are padded to two digits.
    EXPECT_EQ(TimeLabel(2, 5.7f, true), "02:05");
    EXPECT_EQ(TimeLabel(2, 5.7f, false), "2:5");
}

TEST_F(MissionTest, SuccessButtonsWithAndWithoutAnInterstitial) {
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "interstitial ready" : "no interstitial");
        log.Clear();
        Open(ready ? "ready" : "none", 2, 3);
        Park(true);
        Seconds(4.2f);
        auto* success = At("UI/Finish")->GetComponent<Success>();
        success->Continue();
        // This scene has no level loader and so no list to wrap around: 2 simply becomes 3,
        // whereas the three-level scene goes from 2 back to 0.
        EXPECT_EQ(E().Store().GetInt("TruckLevelID"), 3);
        EXPECT_EQ(E().Store().GetInt("adtypee"), 2);
        EXPECT_TRUE(Active("UI/Loading"));
        EXPECT_EQ(Time::Scale(), 1.0f);
        Seconds(0.65f);
        if (ready) {
            EXPECT_EQ(ads::AdsMediation::Instance().Showing(), ads::Overlay::Interstitial);
            ads::AdsMediation::Instance().Skip();
            Frames(2);
            // The finish panel was on after the pass and is off in the scene's JSON, so finding it
            // off shows that the level was loaded anew.
            EXPECT_EQ(At("UI/Finish")->IsActiveSelf(), false);  // a fresh level scene
        } else {
            EXPECT_EQ(Count("Timermen set active."), 1);
            EXPECT_TRUE(Active("UI/Timermen"));
            // Without an ad the waiting panel stays for about 10 s before the reload: it is still
            // there after 9.9 s and gone after 10.1 s.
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
    log.Clear();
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
    // One second into the level Escape is still ignored; the same key works after three more
    // seconds.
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
    // The retry reloaded the scene, so the earlier pointer refers to an object of the old one and
    // the script must be looked up again. The new level's pause guard has also started over, hence
    // the wait before it.
    pause = At("Pause")->GetComponent<PauseMen>();
    pause->Exit();
    EXPECT_EQ(E().Store().GetInt("adtypee"), 5);
    EXPECT_TRUE(E().Store().HasPending());  // Exit does not flush
    Seconds(0.55f);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");

    // With an interstitial the controller makes the scene change for code 4.
    log.Clear();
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

// Loads a scene with a trailer set and a plain set of three objects each, and checks that the
// stored type shows one whole set and hides the other. The plain camera starts switched off, so
// type 1 also proves that the script turns objects on and does not merely hide the unwanted ones.
TEST_F(ShellTest, LevelTypeShowsOneVariant) {
    const char* scene =
        R"([{"name": "Switch", "components": [{"type": "WithTrailerWithoutTrailer", "fields": {
        "LevelswithTrailer": "T/Levels", "CamerawithTrailer": "T/Camera", "ZoomButtons_Trailer": "T/Zoom",
        "LevelswithoutTrailer": "N/Levels", "CamerawithoutTrailer": "N/Camera", "ZoomButtons_NoTrailer": "N/Zoom"}}]},
      {"name": "T", "children": [{"name": "Levels"}, {"name": "Camera"}, {"name": "Zoom"}]},
      {"name": "N", "children": [{"name": "Levels"}, {"name": "Camera", "active": false}, {"name": "Zoom"}]}])";
    std::string content = WriteContent({{"Level", scene}, {"Menu", "[]"}});
    // stored type → trailer variant shown, no-trailer variant shown; any value but 1 plays as a
    // missing key, so exactly one variant is on.
    const std::tuple<std::optional<int>, const char*, const char*> cases[] = {
        {std::nullopt, "1", "0"}, {0, "1", "0"}, {1, "0", "1"}, {7, "1", "0"}, {-5, "1", "0"}};
    for (auto& [type, trailer, plain] : cases) {
        SCOPED_TRACE(type ? std::to_string(*type) : "missing");
        // Without this the type stored by an earlier row could remain, and the row for a missing
        // key would not test a missing key.
        RemoveStore();
        Start("Menu", "none", 1080, 2340, false, content);
        // Tests whether the row holds a value, not whether it is nonzero, so type 0 is written to
        // the store and stays distinct from the missing key.
        if (type) E().Store().SetInt("LevelType", *type);
        E().LoadSceneNow("Level");
        Frames(1);
        for (const char* part : {"Levels", "Camera", "Zoom"}) {
            EXPECT_EQ(Active(std::string("T/") + part), std::string(trailer) == "1") << part;
            EXPECT_EQ(Active(std::string("N/") + part), std::string(plain) == "1") << part;
        }
    }
}

}  // namespace
}  // namespace furrow::test
