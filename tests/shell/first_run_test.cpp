/*
 * Starts the game on a store the tests control and checks what a first start writes, how a stored
 * resolution step becomes a screen size, and what the developer and back keys do. Loading Garage
 * writes the defaults unless FirstRun is already stored, then applies the stored step to the
 * screen. Splash gives a running engine without those defaults, so tests can set keys before
 * Garage reads them. A restart is game_.reset() followed by another Start, so only what was
 * flushed to the store's file carries over.
 */
#include <map>

#include "core/engine.h"
#include "core/input.h"
#include "core/ui.h"
#include "engine/render/quality_settings.h"
#include "shell/main_utility.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

using Keys = std::map<std::string, PrefValue>;

// The full content of the store after a first run on a screen of this size; only the two Original
// keys depend on the arguments.
Keys FirstRunKeys(int width, int height) {
    Keys k = {{"OriginalX", width},
              {"OriginalY", height},
              {"ResQuality", 3},
              {"Quality", 3},
              {"accelSensibility", 10.0f},
              {"FirstRun", 3},
              {"CarLevelNum", 1},
              {"BusLevelNum", 1},
              {"TruckLevelNum", 1},
              {"TruckColor0", 0},
              {"TruckColor1", 1},
              {"AmbientSound", 3},
              {"Sea", 3},
              {"Car0", 3},
              {"Bus0", 3},
              {"Truck0", 3},
              {"Coins", 1400},
              {"LevelXP", 1}};
    // Ten vehicles with five items each add 50 keys, from "0Ring0" to "9Roof0", to the 18 above.
    for (int n = 0; n <= 9; ++n) {
        for (const char* item : {"Ring0", "Exhaust0", "Guard0", "Horn0", "Roof0"})
            k[std::to_string(n) + item] = 3;
    }
    return k;
}

TEST_F(ShellTest, FirstRunWritesExactlyItsKeysAndFlushesThem) {
    Start("Garage", "none", 1920, 1080);
    // Whole maps are compared, so a key too many fails just as a missing or different one does.
    EXPECT_EQ(E().Store().All(), FirstRunKeys(1920, 1080));
    EXPECT_FALSE(E().Store().HasPending());      // flushed in the same call
    EXPECT_FALSE(E().Store().HasKey("0Flag0"));  // flags are not marked bought

    // A restart reads them back from the file and writes nothing new.
    game_.reset();
    // The new size differs on purpose: if the first run were repeated, OriginalX and OriginalY
    // would become 640 and 480.
    Start("Garage", "none", 640, 480);
    EXPECT_EQ(E().Store().All(), FirstRunKeys(1920, 1080));
}

TEST_F(ShellTest, FirstRunIsSkippedOnceDoneButResolutionIsStillApplied) {
    Start("Splash");
    E().Store().SetInt("FirstRun", 3);
    E().Store().SetInt("Coins", 7);
    E().Store().SetInt("OriginalX", 2000);
    E().Store().SetInt("OriginalY", 1000);
    E().Store().SetInt("ResQuality", 1);
    E().Store().Flush();
    // Loaded only now, after the keys are in place, so that Garage finds FirstRun already set.
    E().LoadSceneNow("Garage");
    EXPECT_EQ(E().Store().GetInt("Coins"), 7);
    EXPECT_FALSE(E().Store().HasKey("TruckLevelNum"));
    // Step 1 is 50 %, so 2000 × 1000 becomes 1000 × 500.
    EXPECT_EQ(Screen::Width(), 1000);
    EXPECT_EQ(Screen::Height(), 500);
}

// A wanted size of 800 × 600 means the step was refused, as that is the size set before each case.
struct ResolutionCase {
    int step;
    int originalX, originalY;  // 0: no stored native size
    int wantW, wantH;          // what the screen shows afterwards
};

TEST_F(ShellTest, StoredResolutionSteps) {
    // The odd sizes tell truncation from rounding: 50 % of 1001 is 500.5 and must give 500, and 70
    // % of 2341 is 1638.7 and must give 1638.
    const ResolutionCase cases[] = {
        {0, 1001, 2341, 300, 702},  // 30 %, truncated towards zero
        {1, 1001, 2341, 500, 1170},  {2, 1001, 2341, 700, 1638},
        {3, 1001, 2341, 1001, 2341}, {4, 1001, 2341, 800, 600},  // unknown step: left alone
        {-1, 1001, 2341, 800, 600},  {3, 0, 0, 800, 600},        // no native size: never 0 × 0
        {0, 1, 1, 800, 600},                                     // 0.3 × 1 truncates to 0: refused
    };
    Start("Splash", "none", 800, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " of " + std::to_string(c.originalX));
        // Puts the screen back before each case; otherwise a refused step would show the size left
        // by the case before.
        E().SetResolution(800, 600, true);
        E().Store().SetInt("ResQuality", c.step);
        E().Store().SetInt("OriginalX", c.originalX);
        E().Store().SetInt("OriginalY", c.originalY);
        ApplyStoredResolution();
        EXPECT_EQ(Screen::Width(), c.wantW);
        EXPECT_EQ(Screen::Height(), c.wantH);
        EXPECT_TRUE(Screen::FullScreen());
    }
}

// On a software rasteriser the first run picks a lower quality and the largest resolution step
// that draws no more than about 1280 × 720 pixels; a stored choice is never replaced.
TEST_F(ShellTest, FirstRunOnASoftwareRasteriserStoresWhatItCanDraw) {
    struct Case {
        int width, height;
        int step;
    };
    // The budget is 921,600 pixels. 1080 × 2340 at 70 % is 756 × 1638, about 1.24 million and too
    // many, so it drops to 50 %, 540 × 1170. 1344 × 756 is about 1.02 million and still passes as
    // near enough.
    const Case cases[] = {
        {1280, 720, 3},  {1366, 768, 3},  // at or near the budget: full size
        {1920, 1080, 2},                  // 70 %: 1344 × 756
        {1080, 2340, 1},                  // the phone: 50 %
        {3840, 2160, 0},                  // 30 %, the smallest step, even when still above it
    };
    // The switch is global, so the destructor turns it off even when an assertion leaves the test
    // early. It stays on to the end of the test, so the stored choice below is also tried against
    // the software rasteriser.
    struct Software {
        Software() { QualitySettings::SetSoftwareRasteriser(true); }
        ~Software() { QualitySettings::SetSoftwareRasteriser(false); }
    } software;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Without an empty store the second case would find FirstRun set and keep the step of the
        // first.
        RemoveStore();
        Start("Garage", "none", c.width, c.height);
        EXPECT_EQ(E().Store().GetInt("Quality"), 2);
        EXPECT_EQ(E().Store().GetInt("ResQuality"), c.step);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), 2) << "and applied at once";
        game_.reset();
    }
    // The player's choice, stored on a hardware driver or in the settings, stands.
    RemoveStore();
    Start("Garage", "none", 1920, 1080);
    E().Store().SetInt("Quality", 5);
    E().Store().SetInt("ResQuality", 3);
    // Both values must reach the file before the game is destroyed, as the next Start reads them
    // from there.
    E().Store().Flush();
    game_.reset();
    Start("Garage", "none", 1920, 1080);
    EXPECT_EQ(E().Store().GetInt("Quality"), 5);
    EXPECT_EQ(E().Store().GetInt("ResQuality"), 3);
    EXPECT_EQ(Screen::Width(), 1920);
}

TEST_F(ShellTest, DeveloperKeysActOnlyInDeveloperMode) {
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer mode" : "player");
        log.Clear();
        RemoveStore();
        Start("Garage", "none", 1080, 2340, dev);
        E().InputData().QueueKey(Key::E, true);
        E().InputData().QueueKey(Key::E, false);
        Frames(2);
        // In developer mode the E key adds 14,000 coins to the first run's 1400.
        EXPECT_EQ(E().Store().GetInt("Coins"), dev ? 15400 : 1400);
        E().InputData().QueueKey(Key::H, true);
        E().InputData().QueueKey(Key::H, false);
        Frames(2);
        EXPECT_EQ(E().Store().HasKey("FirstRun"), !dev);
        EXPECT_EQ(Count("All saved data has been deleted."), dev ? 1 : 0);
        // The every-frame flush stored the wipe: a restart repeats the first run only then.
        game_.reset();
        Start("Splash", "none", 640, 480);
        // Splash writes no first-run keys, so after a wipe OriginalX is absent and reads 0;
        // otherwise the captured width of 1080 is still there.
        EXPECT_EQ(E().Store().GetInt("OriginalX"), dev ? 0 : 1080);
    }
}

TEST_F(ShellTest, AfterAWipeTheNextMainUtilityCapturesTheCurrentScreen) {
    Start("Garage", "none", 1000, 2000, true);
    E().Store().SetInt("ResQuality", 0);
    ApplyStoredResolution();  // now 300 × 600
    E().InputData().QueueKey(Key::H, true);
    E().InputData().QueueKey(Key::H, false);
    Frames(2);
    E().LoadScene("Garage");
    Frames(1);
    // The wipe removed the native size of 1000 × 2000, so the repeated first run takes the screen
    // as it is now, already reduced to 30 %.
    EXPECT_EQ(E().Store().GetInt("OriginalX"), 300);
    EXPECT_EQ(E().Store().GetInt("OriginalY"), 600);
}

TEST_F(ShellTest, BackKeyTogglesTheQuitPanelAndNeverQuits) {
    Start("Garage");
    // The odd number of presses leaves the panel open, which the click on its Yes button below
    // relies on.
    for (bool expected : {true, false, true}) {
        E().InputData().QueueKey(Key::Escape, true);
        E().InputData().QueueKey(Key::Escape, false);
        Frames(2);
        EXPECT_EQ(Active("Canvas/ExitMenu"), expected);
    }
    EXPECT_FALSE(E().QuitRequested());
    auto* yes = At("Canvas/ExitMenu/Box/Yes")->GetComponent<Button>();
    ASSERT_NE(yes, nullptr);
    EXPECT_TRUE(yes->Click());
    EXPECT_TRUE(E().QuitRequested());
}

}  // namespace
}  // namespace furrow::test
