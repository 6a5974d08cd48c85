/*
 * Checks what follows a request for an interstitial: the stored "adtypee" code decides whether a
 * scene is loaded, either once the ad has closed or without one when none is ready. The request
 * goes through Mediation_Manager, the ad itself is played and closed through AdsMediation, and the
 * outcome is read from the log and the active scene. The later tests cover the ad overlay and the
 * banner strip on the garage scene, above all which taps they keep from the UI underneath.
 */
#include "core/engine.h"
#include "core/ui.h"
#include "packages/ads/ads_mediation.h"
#include "shell/mediation_manager.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

// Logged after the request even when no interstitial was available, so a count of 1 shows that the
// post-ad step ran exactly once, not that an ad was closed.
const char* kClosed = "Interstitial closed. Now running post-ad logic inside Mediation_Manager.";

// A level-like scene and a garage-like scene of the test's own, each with the ads controller.
std::string TwoScenes(ShellTest& t) {
    const std::string ads =
        R"([{"name": "Ads", "tag": "Ads", "components": [{"type": "Mediation_Manager"}]}])";
    return t.WriteContent(
        {{"MainLevel", ads}, {"Day_Scene", ads}, {"Garage", ads}, {"Elsewhere", ads}});
}

struct PostAdCase {
    int code;                // stored "adtypee" (-1: missing)
    const char* afterScene;  // the active scene once the request took effect
};

TEST_F(ShellTest, EveryPostAdCodeWithAndWithoutAnInterstitial) {
    const PostAdCase cases[] = {
        {-1, "Elsewhere"}, {0, "Elsewhere"}, {1, "MainLevel"}, {2, "Elsewhere"},
        {3, "Elsewhere"},  {4, "Elsewhere"}, {5, "Garage"},    {6, "Elsewhere"},
    };
    std::string content = TwoScenes(*this);
    for (bool ready : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(ready ? "interstitial ready" : "no interstitial") + ", code " +
                         std::to_string(c.code));
            // The counts below are for one case alone, so the lines of the case before have to go.
            log.Clear();
            Start("Elsewhere", ready ? "ready" : "none", 1080, 2340, false, content);
            Frames(1);
            if (c.code >= 0) E().Store().SetInt("adtypee", c.code);
            Mediation_Manager* m = Mediation_Manager::Find();
            ASSERT_NE(m, nullptr);
            // The scene's name cannot tell a reload from no change: codes 2 to 4 load "Elsewhere"
            // again, while 0 and 6 leave it alone. Comparing this object's address with the one
            // found afterwards does.
            SceneObject* before = At("Ads");
            m->ShowInterstitial();
            if (ready) {
                EXPECT_EQ(Count("Interstitial not available."), 0);
                EXPECT_EQ(Count(kClosed), 0);  // nothing happens until the player closes it
                EXPECT_EQ(ads::AdsMediation::Instance().Showing(), ads::Overlay::Interstitial);
                // The ad can be closed only after its delay, and the extra 0.1 s keeps the wait
                // clear of the exact limit.
                Seconds(ads::AdsMediation::Instance().Config().interstitialCloseDelay + 0.1f);
                EXPECT_EQ(E().ActiveScene().FindPath("Ads"), before);
                EXPECT_TRUE(ads::AdsMediation::Instance().Close());
                Frames(1);
            } else {
                EXPECT_EQ(Count("Interstitial not available."), 1);
                Frames(1);
            }
            EXPECT_EQ(Count(kClosed), 1);
            EXPECT_EQ(E().ActiveSceneName(), c.afterScene);
            // A reload of the same scene replaces its objects.
            bool changed = c.code >= 1 && c.code <= 5;
            EXPECT_EQ(E().ActiveScene().FindPath("Ads") != before, changed);
        }
    }
}

TEST_F(ShellTest, PostAdStepRunsWhenTheManagerIsGoneBeforeTheAdCloses) {
    Start("Elsewhere", "ready", 1080, 2340, false, TwoScenes(*this));
    Frames(1);
    E().Store().SetInt("adtypee", 5);
    Mediation_Manager::Find()->ShowInterstitial();
    // The object that asked for the ad is destroyed while the ad still shows. The step that
    // follows must therefore not need it, or code 5 would never reach the garage.
    E().DestroyNow(At("Ads"));
    ads::AdsMediation::Instance().Skip();
    Frames(2);
    EXPECT_EQ(Count(kClosed), 1);
    EXPECT_EQ(E().ActiveSceneName(), "Garage");
}

TEST_F(ShellTest, CodeSurvivesSceneChangesAndRestarts) {
    std::string content = TwoScenes(*this);
    Start("Elsewhere", "none", 1080, 2340, false, content);
    E().Store().SetInt("adtypee", 5);
    E().Store().Flush();
    // The post-ad step reads the code without clearing it, so the same value is found after the
    // garage has loaded and again after a restart in another scene.
    Mediation_Manager::Find()->ShowInterstitial();
    Frames(1);
    EXPECT_EQ(E().Store().GetInt("adtypee"), 5);
    game_.reset();
    Start("MainLevel", "none", 1080, 2340, false, content);
    EXPECT_EQ(E().Store().GetInt("adtypee"), 5);
}

TEST_F(ShellTest, BannerAndInitialisation) {
    Start("Garage", "ready");
    auto& ads = ads::AdsMediation::Instance();
    EXPECT_FALSE(ads.IsInitialized());  // the controller asks on its first frame
    Frames(1);
    EXPECT_TRUE(ads.IsInitialized());
    Mediation_Manager* m = Mediation_Manager::Find();
    m->ShowBanner();
    EXPECT_TRUE(ads.IsBannerShown());
    EXPECT_EQ(ads.GetBannerPosition(), ads::BannerPosition::Top);
    m->HideBanner();
    EXPECT_FALSE(ads.IsBannerShown());
}

}  // namespace
}  // namespace furrow::test

namespace furrow::test {
namespace {

TEST_F(ShellTest, AdOverlayCoversTheScreenAndClosesByItsButton) {
    Start("Garage", "ready", 1920, 1080);
    Frames(1);
    SceneObject* card = At("AdOverlay/Card");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->IsActiveInHierarchy());
    // Code 0 loads no scene, so the garage stays in place while the overlay is checked and after
    // the ad has closed.
    E().Store().SetInt("adtypee", 0);
    Mediation_Manager::Find()->ShowInterstitial();
    Frames(1);
    EXPECT_TRUE(card->IsActiveInHierarchy());
    EXPECT_FALSE(Active("AdOverlay/Card/Close"));  // not before the close delay
    // The UI underneath takes no taps while the ad shows.
    Rect settings = ui::ScreenRect(*At("Canvas/MainPanel/Settings"));
    // A tap takes two frames, the press in one and the release in the next, as a button needs to
    // see both.
    E().InputData().QueueTouch(0, TouchPhase::Began, settings.Center());
    Frames(1);
    E().InputData().QueueTouch(0, TouchPhase::Ended, settings.Center());
    Frames(1);
    EXPECT_FALSE(Active("Canvas/SettingsPanel"));
    Seconds(2.1f);
    ASSERT_TRUE(Active("AdOverlay/Card/Close"));
    Vec2 close = ui::ScreenRect(*At("AdOverlay/Card/Close")).Center();
    E().InputData().QueueTouch(0, TouchPhase::Began, close);
    Frames(1);
    E().InputData().QueueTouch(0, TouchPhase::Ended, close);
    Frames(2);
    EXPECT_EQ(ads::AdsMediation::Instance().Showing(), ads::Overlay::None);
    EXPECT_EQ(Count(kClosed), 1);
    EXPECT_FALSE(card->IsActiveInHierarchy());
}

}  // namespace
}  // namespace furrow::test

namespace furrow::test {
namespace {

// The banner is a strip across the top that takes the taps on it, so what lies under it cannot
// be pressed unseen; hidden, it takes none.
TEST_F(ShellTest, BannerStripSitsAtTheTopAndTakesItsTaps) {
    Start("Garage", "ready", 1080, 2340);
    Frames(2);
    ASSERT_TRUE(Active("AdOverlay/Banner"));
    Rect strip = ui::ScreenRect(*At("AdOverlay/Banner"));
    EXPECT_NEAR(strip.x, 0, 1);
    EXPECT_NEAR(strip.width, 1080, 1);
    // Screen y grows upwards, so the strip's upper edge is y + height, and it meets the top of the
    // screen at 2340. The height must stay under a tenth of that, 234.
    EXPECT_NEAR(strip.y + strip.height, 2340, 1);
    EXPECT_GT(strip.height, 50);
    EXPECT_LT(strip.height, 2340 * 0.1f);
    Vec2 centre = strip.Center();
    SceneObject* hit = ui::HitTest(E(), centre);
    ASSERT_NE(hit, nullptr);
    // The topmost object at the centre may be the strip itself or something drawn on it, and
    // either one keeps the tap from the garage.
    EXPECT_TRUE(hit == At("AdOverlay/Banner") ||
                hit->GetTransform().IsChildOf(At("AdOverlay/Banner")->GetTransform()));
    Mediation_Manager::Find()->HideBanner();
    Frames(1);
    EXPECT_FALSE(Active("AdOverlay/Banner"));
    // With the strip hidden, the same point may hit nothing or an object of the garage, but
    // nothing that belongs to the overlay.
    hit = ui::HitTest(E(), centre);
    EXPECT_TRUE(hit == nullptr || !hit->GetTransform().IsChildOf(At("AdOverlay")->GetTransform()));
}

}  // namespace
}  // namespace furrow::test
