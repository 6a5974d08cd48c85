/*
 * Checks how the game moves between its splash, garage and level scenes, and what the garage's
 * menus do on the way: the exit popup, the settings panel and the links to outside pages. The
 * tests advance the game by frames or seconds and then read the active scene, the objects on show
 * or the list of opened addresses. Game time and unscaled time are told apart by setting the time
 * scale to 0. One test starts real opener processes and looks for their remains in /proc.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/animator.h"
#include "core/engine.h"
#include "core/time.h"
#include "core/ui.h"
#include "packages/ads/ads_mediation.h"
#include "shell/main_utility.h"
#include "shell/menus.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

TEST_F(ShellTest, SplashShowsAndHidesTheBannerThenLoadsTheGarageAtFiveSeconds) {
    Start("Splash", "ready");
    Frames(1);
    EXPECT_FALSE(ads::AdsMediation::Instance().IsBannerShown());
    Seconds(4.9f);
    EXPECT_EQ(E().ActiveSceneName(), "Splash");
    Seconds(0.15f);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");
}

// The bar follows the garage built in the background, never ahead of the 5 s wait; the garage
// is held until the wait is over and then replaces the splash in the same frame as before.
TEST_F(ShellTest, SplashBarShowsTheGaragesLoadAndTheWait) {
    Start("Splash");
    Image* bar = At("Canvas/TitleCard/LoadBar/Fill")->GetComponent<Image>();
    float last = 0;
    float start = Time::GameTime();
    // The 6 s bound ends the loop if the garage never comes, and the checks after it then fail
    // instead of the test hanging.
    while (E().ActiveSceneName() == "Splash" && Time::GameTime() - start < 6) {
        Frames(1);
        // The bar belongs to the splash and goes with it, so its pointer must not be read once the
        // scene has changed.
        if (E().ActiveSceneName() != "Splash") break;
        EXPECT_GE(bar->fillAmount, last);
        EXPECT_LE(bar->fillAmount, (Time::GameTime() - start) / 5 + 0.01f);
        last = bar->fillAmount;
        // A short window two seconds in: the load is complete but held, at 0.9, while the bar
        // follows the wait. It has to lie above 0.35 and, by the check above, at most about 2 / 5
        // + 0.01 = 0.41.
        if (Time::GameTime() - start > 2 && Time::GameTime() - start < 2.05f) {
            const AsyncLoad* load = E().CurrentAsyncLoad();
            ASSERT_NE(load, nullptr);
            EXPECT_FLOAT_EQ(load->Progress(), 0.9f) << "built and held";
            EXPECT_GT(bar->fillAmount, 0.35f);
        }
    }
    EXPECT_GT(last, 0.97f);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");
    EXPECT_NEAR(Time::GameTime() - start, 5, 0.05f);
}

TEST_F(ShellTest, SplashWaitsInGameTime) {
    Start("Splash");
    Frames(1);
    // With the scale at 0 none of the next ten seconds counts towards the splash's five, so nearly
    // the whole wait is still to come when the scale returns to 1.
    Time::SetScale(0);
    Seconds(10);
    EXPECT_EQ(E().ActiveSceneName(), "Splash");
    Time::SetScale(1);
    Seconds(5.1f);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");
}

TEST_F(ShellTest, MenuCameraSwitchesOffInScenesNamedGarage) {
    const std::string camera = R"([{"name": "MenuCam", "components": [{"type": "MenuCamera"}]}])";
    const std::pair<const char*, bool> cases[] = {
        {"Garage", false}, {"MyGarageYard", false}, {"GarageName", false},
        {"garage", true},  {"MainLevel", true},     {"Menu", true},
    };
    std::vector<std::pair<std::string, std::string>> scenes;
    // Each scene holds the same camera, so the name alone decides. "Garage" may stand anywhere in
    // it, but its case matters: "MyGarageYard" switches the camera off and "garage" does not.
    for (auto& [name, _] : cases) scenes.emplace_back(name, camera);
    std::string content = WriteContent(scenes);
    for (auto& [name, staysOn] : cases) {
        SCOPED_TRACE(name);
        Start(name, "none", 1080, 2340, false, content);
        EXPECT_TRUE(Active("MenuCam"));  // until its first frame
        Frames(1);
        EXPECT_EQ(Active("MenuCam"), staysOn);
    }
}

TEST_F(ShellTest, PopupAnimatesWhilePaused) {
    Start("Garage");
    Frames(1);
    Time::SetScale(0);
    E().InputData().QueueKey(Key::Escape, true);
    E().InputData().QueueKey(Key::Escape, false);
    Frames(1);
    SceneObject* box = At("Canvas/ExitMenu/Box");
    ASSERT_TRUE(box && box->IsActiveInHierarchy());
    float opening = box->GetTransform().LocalScale().x;
    EXPECT_LT(opening, 1.0f);
    // Game time stands still here, so the box can reach full size only because its animator runs
    // on unscaled time.
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(box->GetTransform().LocalScale().x, 1.0f);
    EXPECT_EQ(box->GetComponent<Animator>()->updateMode, AnimatorUpdateMode::UnscaledTime);
}

TEST_F(ShellTest, OutsidePagesOpenOnlyForWebAddresses) {
    Start("Garage");
    At("Canvas/MainPanel/Rate")->GetComponent<Button>()->Click();
    At("Canvas/MainPanel/Channel")->GetComponent<Button>()->Click();
    At("Canvas/MainPanel/Photos")->GetComponent<Button>()->Click();
    ASSERT_EQ(opened.size(), 3u);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    for (auto& url : opened) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;

    auto* rate = At("MainUtility")->GetComponent<Rateus>();
    // The right scheme is not enough: a blank, a line break or anything before the scheme also
    // gets an address refused.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://a b",
                            "-x https://a", "https://a\n"}) {
        rate->storeUrl = bad;
        rate->Rate();
    }
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(ShellTest, SchemesAreCaseInsensitive) {
    Start("Garage");
    auto* utility = At("MainUtility")->GetComponent<MainUtility>();
    const std::pair<const char*, bool> cases[] = {
        {"HTTPS://furrow.example/a", true},
        {"Http://furrow.example/b", true},
        {"hTtPs://furrow.example/c", true},
        {"HTTP:/furrow.example", false},
        {"HTTPS://", false},
        {"FILE:///etc/passwd", false},
    };
    for (auto& [url, opens] : cases) {
        SCOPED_TRACE(url);
        opened.clear();
        utility->OpenURL(url);
        EXPECT_EQ(opened.size(), opens ? 1u : 0u);
    }
}

// Our children that have ended and not been reaped.
int DefunctChildren() {
    int count = 0;
    std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process may end between the listing and this read, and many entries of /proc are not
        // processes. Both have no line to read and are skipped.
        if (!std::getline(stat, line)) continue;
        size_t close = line.rfind(')');  // the command name may hold blanks and parentheses
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, parent;
        // The state and the parent's id are the first two fields after the name: from "12 (a) b) Z
        // 7 ..." the last parenthesis leaves "Z" and "7".
        rest >> state >> parent;
        count += state == "Z" && parent == self;
    }
    return count;
}

TEST_F(ShellTest, OpenedPagesLeaveNoDefunctChild) {
    // The desktop's opener is found on PATH: here it is one that ends at once.
    std::string bin = dir_.Path() + "/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink("/bin/true", bin + "/xdg-open");
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    // PATH holds nothing but the test's directory, so no real browser can start. It is set for the
    // whole process and has to be restored afterwards.
    setenv("PATH", bin.c_str(), 1);
    Application::SetUrlOpener(nullptr);
    int before = DefunctChildren();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Application::OpenURL("https://furrow.example/" + std::to_string(i)));
    setenv("PATH", path.c_str(), 1);
    int left = 0;
    for (int tries = 0; tries < 200; ++tries) {  // up to 2 s for the openers to end
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = DefunctChildren() - before;
        // An opener that is still running is not defunct yet, so an early zero proves nothing. At
        // least 21 rounds of 10 ms pass before a zero is accepted.
        if (left == 0 && tries >= 20) break;
    }
    EXPECT_EQ(left, 0);
}

TEST_F(ShellTest, LoadSubmitPageAndPanelHandlers) {
    Start("Garage");
    auto* utility = At("MainUtility")->GetComponent<MainUtility>();
    utility->LoadSubmitPage();
    EXPECT_TRUE(E().Store().HasKey("StartMenu"));
    EXPECT_FALSE(E().Store().HasPending());
    SceneObject* panel = At("Canvas/SettingsPanel");
    utility->ToggleObject(panel);
    EXPECT_TRUE(panel->IsActiveSelf());
    utility->ToggleObject(panel);
    EXPECT_FALSE(panel->IsActiveSelf());
    utility->SetTrue(nullptr);  // a missing target is skipped
}

TEST_F(ShellTest, MainMenuLoadsAtTheEndOfTheFrameAndMainUtilityWithoutBlocking) {
    Start("Garage");
    auto* menu = At("MainUtility")->GetComponent<MainMenu>();
    menu->LoadLevel("MainLevel");
    EXPECT_TRUE(Active("Canvas/Loading"));
    EXPECT_EQ(E().ActiveSceneName(), "Garage");
    Frames(1);
    EXPECT_EQ(E().ActiveSceneName(), "MainLevel");

    E().LoadSceneNow("Garage");
    At("MainUtility")->GetComponent<MainUtility>()->LoadLevel("Splash");
    EXPECT_TRUE(Active("Canvas/Loading"));
    int frames = 0;
    while (E().ActiveSceneName() == "Garage" && frames < 100) {
        Frames(1);
        ++frames;
    }
    EXPECT_GT(frames, 1);  // spread over frames
    EXPECT_EQ(E().ActiveSceneName(), "Splash");

    // The progress a loading bar shows only grows.
    const AsyncLoad* load = E().LoadSceneAsync("Garage");
    ASSERT_NE(load, nullptr);
    // Starts below any real progress, so that a first reading of 0 passes too.
    float last = -1;
    while (!load->IsDone()) {
        EXPECT_GE(load->Progress(), last);
        last = load->Progress();
        Frames(1);
    }
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");
}

}  // namespace
}  // namespace furrow::test
