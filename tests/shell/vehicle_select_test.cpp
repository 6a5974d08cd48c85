/*
 * Runs the garage's vehicle chooser and the level scene's loaders on a small content folder, and
 * at the end the chooser on the real content. The path under test starts with browsing, which
 * stores a vehicle index; choosing then waits a moment, shows an interstitial if one is ready and
 * loads a level scene, where the stored index decides which vehicle is made. Tests write store
 * keys directly to reach indices that browsing cannot. Component pointers last only as long as
 * their scene, so they are fetched again after each start or load.
 */
#include <filesystem>
#include <fstream>

#include "core/engine.h"
#include "packages/ads/ads_mediation.h"
#include "packages/vehicle/vehicle_controller_2017.h"
#include "shell/level_loading.h"
#include "shell/vehicle_select.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

// Six small vehicle templates tagged "Player" and three scenes: a garage with the chooser, a
// level scene with the spawner and three level roots, and a menu.
class VehicleSelectTest : public ShellTest {
protected:
    // Only writes the content; each test starts the game itself, because the scene, the ads mode
    // and the stored keys differ.
    void SetUp() override {
        ShellTest::SetUp();
        const std::string ads =
            R"({"name": "Ads", "tag": "Ads", "components": [{"type": "Mediation_Manager"}]})";
        std::string list;
        // Builds a JSON list body, "Truck0", "Truck1" and so on, with the comma placed before each
        // name but the first. Both the chooser and the level's loader get this list, so an index
        // means the same vehicle in both.
        for (int i = 0; i < 6; ++i)
            list += std::string(i ? ", " : "") + "\"Truck" + std::to_string(i) + "\"";
        // Loading and Customise start inactive while Main and Select start active. Tests rely on
        // these states to tell whether a press had an effect.
        std::string garage = "[" + ads + R"(,
          {"name": "Spot", "position": [1, 0, 2], "rotation": [0, 90, 0]},
          {"name": "Chooser", "components": [{"type": "VehicleSelect", "fields": {
            "prevButton": "UI/Prev:Button", "nextButton": "UI/Next:Button", "vehicles": [)" +
                             list + R"(],
            "point": "Spot", "Loading": "UI/Loading", "mainMenu": "UI/Main", "customizeMenu": "UI/Customise",
            "selectButtons": "UI/Select"}}]},
          {"name": "UI", "children": [{"name": "Prev", "components": [{"type": "Button"}]},
            {"name": "Next", "components": [{"type": "Button"}]}, {"name": "Loading", "active": false},
            {"name": "Main"}, {"name": "Customise", "active": false}, {"name": "Select"}]}])";
        // L0 and L2 are authored active and L1 inactive, so the loader must both switch roots off
        // and switch one on to leave a single level showing.
        std::string level = "[" + ads + R"(,
          {"name": "Start", "position": [5, 0, 5], "components": [{"type": "VehicleLoader", "fields": {"Vehicle": [)" +
                            list + R"(]}}]},
          {"name": "Levels", "components": [{"type": "LevelLoader", "fields": {"Levels": ["L0", "L1", "L2"]}}]},
          {"name": "L0"}, {"name": "L1", "active": false}, {"name": "L2"}])";
        // One level text serves three scene names. What differs between them in a test therefore
        // comes from the scene's name alone.
        content_ = WriteContent(
            {{"Garage", garage}, {"Day_Scene", level}, {"MainLevel", level}, {"MainMenu", level}});
        // The folder must exist first, since opening an output stream does not create directories.
        std::filesystem::create_directories(content_ + "/templates");
        for (int i = 0; i < 6; ++i) {
            // The stream is a temporary, so each file is closed at the end of its statement and
            // complete before a game reads it. The tables are short on purpose: two steps for
            // engine and speed, one for brakes, so limits are easy to pass.
            std::ofstream(content_ + "/templates/Truck" + std::to_string(i) + ".json")
                << R"({"objects": [{"name": "Truck)" << i << R"(", "tag": "Player", "components": [
                   {"type": "VehicleController2017"},
                   {"type": "UpgradeLoader", "fields": {"enginePower": [100, 200], "maxSpeed": [30, 40], "brakeUpgrade": [5]}}]}]})";
        }
    }
    // The store is left as it is, so a second call in one test comes back with the vehicle stored
    // before. It also replaces the game, which makes a chooser from an earlier call invalid.
    VehicleSelect* Garage(const std::string& ads = "none") {
        Start("Garage", ads, 1080, 2340, false, content_);
        Frames(1);
        return At("Chooser")->GetComponent<VehicleSelect>();
    }
    std::string Shown() {
        SceneObject* spot = At("Spot");
        std::string names;
        // Joins the names of all children, so comparing with a single name also proves that no
        // second vehicle was left on the spot.
        for (Transform* c : spot->GetTransform().Children())
            names += (names.empty() ? "" : ",") + c->Object().Name();
        return names;
    }
    bool Interactable(const char* path) { return At(path)->GetComponent<Button>()->interactable; }
    std::string content_;
};

TEST_F(VehicleSelectTest, BrowsingStaysWithinTheListAndKeepsTheChoice) {
    VehicleSelect* chooser = Garage();
    // The first visit writes 3 for the first five vehicles and nothing for the sixth, whose
    // missing key is what later keeps it from being chosen.
    for (int n = 0; n <= 4; ++n) EXPECT_EQ(E().Store().GetInt("Truck" + std::to_string(n)), 3);
    EXPECT_FALSE(E().Store().HasKey("Truck5"));
    EXPECT_EQ(Shown(), "Truck0");
    SceneObject* shown = At("Spot")->GetTransform().GetChild(0)
                             ? &At("Spot")->GetTransform().GetChild(0)->Object()
                             : nullptr;
    ASSERT_NE(shown, nullptr);
    // Position and turn come from the Spot object, at x = 1 with a yaw of 90 degrees.
    EXPECT_NEAR(shown->GetTransform().Position().x, 1, 1e-5);
    EXPECT_NEAR(shown->GetTransform().EulerAngles().y, 90, 1e-3);
    EXPECT_FALSE(Interactable("UI/Prev"));
    EXPECT_TRUE(Interactable("UI/Next"));

    chooser->PrevCar();  // at the start: same vehicle made again
    Frames(1);
    EXPECT_EQ(Shown(), "Truck0");
    // Five steps reach the last index, 5; the other two must stay there instead of running past
    // the list or wrapping to the start.
    for (int i = 0; i < 7; ++i) {
        chooser->NextCar();
        Frames(1);
    }
    EXPECT_EQ(Shown(), "Truck5");
    EXPECT_EQ(E().Store().GetInt("TruckID"), 5);
    EXPECT_FALSE(Interactable("UI/Next"));
    EXPECT_TRUE(Interactable("UI/Prev"));
    EXPECT_FALSE(E().Store().HasPending());
}

TEST_F(VehicleSelectTest, ChoosingWithAndWithoutAnInterstitial) {
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "interstitial ready" : "no interstitial");
        log.Clear();
        // Without this the second round would start on the stored Truck1, and NextCar would lead
        // to Truck2 instead of the Truck1 expected below.
        RemoveStore();
        VehicleSelect* chooser = Garage(ready ? "ready" : "none");
        chooser->NextCar();
        Frames(1);
        chooser->SelectCar();
        EXPECT_EQ(E().Store().GetInt("adtypee"), 1);
        EXPECT_TRUE(Active("UI/Loading"));
        EXPECT_FALSE(ads::AdsMediation::Instance().IsBannerShown());
        // At 60 frames a second this is 27 frames, and the next wait adds 6. The garage is still
        // active after 0.45 s and the delay has run out by 0.55 s.
        Seconds(0.45f);
        EXPECT_EQ(E().ActiveSceneName(), "Garage");
        Seconds(0.1f);
        if (ready) {
            EXPECT_EQ(Count("Ad Available"), 1);
            // Closing the ad is what lets the load go on. This path ends in MainLevel, the one
            // without an ad in Day_Scene.
            ads::AdsMediation::Instance().Skip();
            Frames(2);
            EXPECT_EQ(E().ActiveSceneName(), "MainLevel");
        } else {
            EXPECT_EQ(Count("Ad not loaded"), 1);
            EXPECT_EQ(E().ActiveSceneName(), "Day_Scene");
        }
        // The level scene made the chosen vehicle at the loader, once.
        auto players = E().FindAllWithTag("Player");
        // Asserted, not just expected, because players[0] is read next.
        ASSERT_EQ(players.size(), 1u);
        EXPECT_EQ(players[0]->Name(), "Truck1");
        // The level's loader stands at x = 5 and the garage's spot at x = 1, so this vehicle was
        // placed by the loader.
        EXPECT_NEAR(players[0]->GetTransform().Position().x, 5, 1e-5);
    }
}

// Two presses within one frame (two fingers, a click and a tap) are two presses, never more.
TEST_F(VehicleSelectTest, TwoPressesInOneFrame) {
    VehicleSelect* chooser = Garage();
    chooser->NextCar();
    chooser->NextCar();
    Frames(1);
    // Both presses count, from Truck0 to Truck2, and the tag count shows that the vehicle made in
    // between is gone after the frame.
    EXPECT_EQ(Shown(), "Truck2");
    EXPECT_EQ(E().FindAllWithTag("Player").size(), 1u);
    chooser->PrevCar();
    chooser->NextCar();
    Frames(1);
    EXPECT_EQ(Shown(), "Truck2");

    // A double choice with an interstitial ready: the level loads once, when the ad closes.
    chooser = Garage("ready");  // shows Truck2 again, the stored choice
    // The second choice falls inside the delay of the first. Both the ad request and the later
    // load must still happen once.
    chooser->SelectCar();
    chooser->SelectCar();
    chooser->NextCar();  // the choice is made: browsing no longer changes it
    Seconds(0.6f);
    EXPECT_EQ(Count("Ad Available"), 1);
    EXPECT_EQ(Count("Ad not loaded"), 0);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");  // nothing loads behind the ad
    EXPECT_EQ(E().Store().GetInt("TruckID"), 2);
    ads::AdsMediation::Instance().Skip();
    Frames(2);
    EXPECT_EQ(E().ActiveSceneName(), "MainLevel");
    // One more second of frames gives a second delayed load or a repeated closing time to show up,
    // in the scene name or in the log count.
    Frames(60);
    EXPECT_EQ(E().ActiveSceneName(), "MainLevel");
    EXPECT_EQ(Count("Interstitial closed. Now running post-ad logic inside Mediation_Manager."), 1);
}

TEST_F(VehicleSelectTest, ASixthVehicleIsNotSelectableUnlessStored) {
    VehicleSelect* chooser = Garage();
    for (int i = 0; i < 5; ++i) chooser->NextCar();
    Frames(1);
    // Truck5 has no key yet, so opening the menu and choosing must both leave the interface as it
    // was, and no ad key may be written.
    chooser->OpenCustomizeMenu();
    EXPECT_TRUE(Active("UI/Main"));
    EXPECT_FALSE(Active("UI/Customise"));
    chooser->SelectCar();
    EXPECT_FALSE(Active("UI/Loading"));
    EXPECT_FALSE(E().Store().HasKey("adtypee"));
    // Shown on purpose, so that the check below can tell that the refused call still hid it.
    ads::AdsMediation::Instance().ShowBanner(ads::BannerPosition::Top, ads::BannerType::Banner);
    chooser->GoToCustomize(At("UI/Select"));
    EXPECT_TRUE(Active("UI/Select"));
    EXPECT_FALSE(ads::AdsMediation::Instance().IsBannerShown());  // hidden in any case

    // Once the key holds 3 the same press works. The chooser is neither restarted nor browsed
    // again, so the key is read at the moment of the press.
    E().Store().SetInt("Truck5", 3);
    chooser->OpenCustomizeMenu();
    EXPECT_FALSE(Active("UI/Main"));
    EXPECT_TRUE(Active("UI/Customise"));
    EXPECT_FALSE(Active("UI/Select"));
}

// Stored ids going in, and the names of the vehicle and the level root expected to come out.
struct IndexCase {
    int truckId, levelId;
    const char* vehicle;
    const char* levelOn;
};

TEST_F(VehicleSelectTest, LevelSceneIndicesNeverGoOutOfRange) {
    // The two ids are limited in different ways. A vehicle id outside 0 to 5 falls back to the
    // first: 99 gives Truck0, where a remainder by 6 would give Truck3. A level id past the end
    // wraps over the three roots, so 3 gives L0 and 4 gives L1, while -1 gives L0.
    const IndexCase cases[] = {
        {-1, -1, "Truck0", "L0"}, {0, 0, "Truck0", "L0"},  {5, 2, "Truck5", "L2"},
        {6, 3, "Truck0", "L0"},   {99, 4, "Truck0", "L1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.truckId) + " / " + std::to_string(c.levelId));
        RemoveStore();
        Start("MainMenu", "none", 1080, 2340, false, content_);
        E().Store().SetInt("TruckID", c.truckId);
        E().Store().SetInt("TruckLevelID", c.levelId);
        // The scene is loaded after the keys are written, so its loaders start with them. The menu
        // scene has a vehicle loader too, and the single player found below shows that its vehicle
        // did not carry over.
        E().LoadSceneNow("Day_Scene");
        Frames(1);
        auto players = E().FindAllWithTag("Player");
        ASSERT_EQ(players.size(), 1u);
        EXPECT_EQ(players[0]->Name(), c.vehicle);
        int on = 0;
        for (const char* level : {"L0", "L1", "L2"}) {
            on += Active(level);
            if (std::string(level) == c.levelOn) {
                EXPECT_TRUE(Active(level));
            }
        }
        // The count catches a second root left active, which the check on the expected name alone
        // would miss.
        EXPECT_EQ(on, 1);
    }
}

TEST_F(VehicleSelectTest, UpgradesApplyInLevelsOnly) {
    Start("MainMenu", "none", 1080, 2340, false, content_);
    E().Store().SetInt("TruckID", 2);
    // Step 1 picks 200 from the engine table. Step 7 is limited to the last speed, 40, and step -3
    // to the first and only brake value, 5.
    E().Store().SetInt("Engine2", 1);
    E().Store().SetInt("Speed2", 7);  // past the table: its last step
    E().Store().SetInt("Brake2", -3);
    Frames(1);
    auto* controller = E().FindWithTag("Player")->GetComponent<vehicle::VehicleController2017>();
    EXPECT_FLOAT_EQ(controller->enginePower, 1200.0f);  // a scene named "...Menu..." is skipped
    E().LoadSceneNow("Day_Scene");
    Frames(1);
    // Fetched again because the load replaced the scene, and the earlier controller went with it.
    controller = E().FindWithTag("Player")->GetComponent<vehicle::VehicleController2017>();
    EXPECT_FLOAT_EQ(controller->enginePower, 200.0f);
    EXPECT_FLOAT_EQ(controller->maxSpeed, 40.0f);
    EXPECT_FLOAT_EQ(controller->brakePower, 5.0f);
}

TEST_F(VehicleSelectTest, LevelTypeKeepsTheLastChoice) {
    Start("Garage", "none", 1080, 2340, false, content_);
    ControllSelection selection;
    // Going back to 0 and then to 1 shows that a later choice replaces the stored one. No frame
    // runs before the check, so the call itself must flush.
    for (int id : {1, 0, 1}) {
        selection.SelectLevelType(id);
        EXPECT_EQ(E().Store().GetInt("LevelType"), id);
        EXPECT_FALSE(E().Store().HasPending());
    }
}

}  // namespace
}  // namespace furrow::test

namespace furrow::test {
namespace {

// The garage's chooser names the tractor on display, gives the stats its upgrade loader will set
// in the level (the stored steps, limited to their tables), and says when the list ends.
TEST_F(ShellTest, ChooserNamesEachTractorWithItsStatsAndTheListEnds) {
    Start("Garage");
    // Stored before the first frame. The other tractors have no steps stored, so their figures are
    // those of an unset key.
    E().Store().SetInt("Engine4", 1);
    E().Store().SetInt("Speed4", 9);  // past its table: the last step
    Frames(1);
    auto* chooser = At("Chooser")->GetComponent<VehicleSelect>();
    auto text = [&](const char* row) {
        return At(std::string("Canvas/CarSelect/") + row)->GetComponent<Text>()->text;
    };
    struct Case {
        int id;
        const char *name, *stats, *end;
    } cases[] = {
        {0, "Meadow 52", "Power 5200 N\u00b7m    Top speed 38 km/h    Brakes 4500 N\u00b7m",
         "First tractor"},
        {2, "Hauler 100", "Power 10000 N\u00b7m    Top speed 46 km/h    Brakes 8000 N\u00b7m", ""},
        {4, "Titan 135", "Power 15525 N\u00b7m    Top speed 58 km/h    Brakes 10000 N\u00b7m",
         "Last tractor"},
    };
    // Browsing only goes forward, so the cases must stay in rising order of id: no step for 0, two
    // to reach 2 and two more to reach 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (chooser->ID < c.id) chooser->NextCar();
        Frames(1);
        EXPECT_EQ(text("Name"), c.name);
        EXPECT_EQ(text("Stats"), c.stats);
        EXPECT_EQ(text("End"), c.end);
    }
}

}  // namespace
}  // namespace furrow::test
