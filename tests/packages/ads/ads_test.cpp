/*
 * Drives the AdsMediation singleton by hand: a test configures it, asks for loads or overlays,
 * then advances time with Update and checks what has become available and which callbacks have
 * run. Callbacks are queued and run inside Update, so Update(0) delivers them without letting time
 * pass. The singleton outlives each test, so Start reconfigures it before registering handlers,
 * and TearDown resets it. Rewarded loads end in the fixture's outcomes list through those
 * handlers, and a seed makes the simulated failures repeatable.
 */
#include "packages/ads/ads_mediation.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace furrow::ads {
namespace {

// Records every rewarded load outcome as "loaded" or the failure message.
class AdsTest : public ::testing::Test {
protected:
    AdsMediation& ads = AdsMediation::Instance();
    std::vector<std::string> outcomes;

    // Configure has to come first because it drops the handlers already registered; done last, it
    // would remove the two added here and outcomes would stay empty. It also means that calling
    // Start again in a loop leaves one pair of handlers, not several.
    void Start(AdsConfig config) {
        ads.Configure(config);
        outcomes.clear();
        ads.AddRewardedLoadedHandler([this] { outcomes.push_back("loaded"); });
        ads.AddRewardedLoadFailedHandler([this](const std::string& m) { outcomes.push_back(m); });
    }

    static AdsConfig Config(Availability mode, float failChance = 0, uint32_t seed = 1) {
        AdsConfig config;
        config.mode = mode;
        config.failChance = failChance;
        config.seed = seed;
        config.interstitialInterval = 0;  // loads alone; the cap has its own test
        return config;
    }

    // The handlers capture the fixture, which is destroyed after the test while the singleton
    // lives on. Resetting here drops them before they can be called on a dead object.
    void TearDown() override { ads.Configure({}); }
};

TEST_F(AdsTest, ModesDecideAvailabilityAndLoadOutcome) {
    struct Case {
        const char* name;
        Availability mode;
        bool availableBeforeInit;  // both ad kinds, before Initialize and any load
        bool outcomeInFirstFrame;
        std::string outcome;
        bool availableAfterLoad;  // both ad kinds, once loadSeconds have passed
    };
    const Case cases[] = {
        {"realistic", Availability::Realistic, false, false, "loaded", true},
        {"ready", Availability::Ready, true, true, "loaded", true},
        {"none", Availability::None, false, true, "No fill", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Config(c.mode));
        EXPECT_EQ(ads.IsInterstitialAvailable(), c.availableBeforeInit);
        EXPECT_EQ(ads.IsRewardedVideoAvailable(), c.availableBeforeInit);

        bool initDone = false;
        ads.Initialize([&] { initDone = true; });
        ads.LoadRewardedVideo();
        EXPECT_FALSE(initDone);
        ads.Update(0.01f);
        EXPECT_TRUE(initDone);
        EXPECT_TRUE(ads.IsInitialized());
        EXPECT_EQ(outcomes.size(), c.outcomeInFirstFrame ? 1u : 0u);

        // Together with the first 0.01 s this passes the load time, so the realistic case now has
        // its outcome. The other two had theirs already, and a count of 1 shows that they get no
        // second one.
        ads.Update(ads.Config().loadSeconds);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0], c.outcome);
        EXPECT_EQ(ads.IsInterstitialAvailable(), c.availableAfterLoad);
        EXPECT_EQ(ads.IsRewardedVideoAvailable(), c.availableAfterLoad);

        ads.ShowBanner(BannerPosition::Bottom, BannerType::Banner);
        EXPECT_EQ(ads.IsBannerShown(), c.mode != Availability::None);
        EXPECT_EQ(ads.GetBannerPosition(), BannerPosition::Bottom);
    }
}

TEST_F(AdsTest, RealisticLoadTakesLoadSecondsAndRepeatsLoadedEvent) {
    Start(Config(Availability::Realistic));
    ads.LoadRewardedVideo();
    ads.Update(1.0f);
    ads.LoadRewardedVideo();  // already loading: must not start over or add a second outcome
    // Two seconds in all, still short of 2.5. Had the second request restarted the load, the
    // Update below would bring it to only 1.6 s and the outcome would be missing.
    ads.Update(1.0f);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    ads.Update(0.6f);  // 2.6 s > loadSeconds (2.5): outcome decided, event raised this Update
    EXPECT_EQ(outcomes, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(ads.IsRewardedVideoAvailable());

    ads.Update(5.0f);
    EXPECT_EQ(outcomes.size(), 1u);
    ads.LoadRewardedVideo();  // already loaded: told again in the next Update, once
    ads.LoadRewardedVideo();
    EXPECT_EQ(outcomes.size(), 1u);
    ads.Update(0.0f);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"loaded", "loaded"}));

    // Showing consumes it.
    ads.ShowRewardedVideo([](bool) {});
    ads.Skip();
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
}

TEST_F(AdsTest, RealisticFailuresFollowTheSeed) {
    // Plays twelve loads from a fresh start and returns the outcomes by value, since the next run
    // clears the shared list. Configuring with the seed also restarts the random sequence, which
    // is what makes two runs comparable.
    auto run = [&](uint32_t seed) {
        Start(Config(Availability::Realistic, 0.5f, seed));
        for (int i = 0; i < 12; ++i) {
            // A loaded video must be used up first. Otherwise the next request would just repeat
            // the loaded event, and the run would stop sampling failures after its first success.
            if (ads.IsRewardedVideoAvailable()) {
                ads.ShowRewardedVideo([](bool) {});
                ads.Skip();
            }
            ads.LoadRewardedVideo();
            ads.Update(2.5f);
        }
        return outcomes;
    };
    const auto first = run(7);
    ASSERT_EQ(first.size(), 12u);
    int failures = 0;
    for (const auto& o : first) {
        if (o != "loaded") {
            ++failures;
            EXPECT_EQ(o.rfind("Network error: ", 0), 0u) << o;
        }
    }
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, 12);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(AdsTest, RealisticInterstitialReloadsAfterShowAndRetriesAfterFailure) {
    Start(Config(Availability::Realistic));
    // Interstitials are not requested by the game: initializing starts the first load, and showing
    // one leads to the next.
    ads.Initialize(nullptr);
    ads.Update(2.5f);
    ASSERT_TRUE(ads.IsInterstitialAvailable());
    ads.ShowInterstitial(nullptr);
    ads.Skip();
    EXPECT_FALSE(ads.IsInterstitialAvailable());
    ads.Update(2.0f);
    EXPECT_FALSE(ads.IsInterstitialAvailable());
    ads.Update(0.5f);
    EXPECT_TRUE(ads.IsInterstitialAvailable());

    // Find a seed whose first interstitial load fails, then watch it retry on its own.
    bool found = false;
    // The loop condition tests found before another Start, so the service is left in the state of
    // the failing seed, which the checks below go on using.
    for (uint32_t seed = 1; seed < 64 && !found; ++seed) {
        Start(Config(Availability::Realistic, 0.5f, seed));
        ads.Initialize(nullptr);
        ads.Update(2.5f);
        found = !ads.IsInterstitialAvailable();
    }
    ASSERT_TRUE(found);
    ads.Update(2.0f);  // a retry waits a full loadSeconds
    EXPECT_FALSE(ads.IsInterstitialAvailable());
    for (int i = 0; i < 30 && !ads.IsInterstitialAvailable(); ++i) ads.Update(2.5f);
    EXPECT_TRUE(ads.IsInterstitialAvailable());
}

// The frequency cap: the first interstitial waits for interstitialInterval seconds of play from
// the start, and each next one as long after the last one shown (the time an ad is on screen
// does not count), however often the game asks; the pinned Ready mode has no cap.
TEST_F(AdsTest, InterstitialFrequencyCapCountsPlayTimeFromStartAndFromTheLastOneShown) {
    struct Case {
        const char* name;
        Availability mode;
        float interval;
        float onScreen;  // seconds the shown ad stays up
        float readyAt;   // seconds of play after Initialize, and after closing, until one is ready
    };
    // Load and cap run side by side, so the later of the two decides: a cap of 180 s outlasts the
    // 2.5 s load, while with a cap of 1 s the load is what is waited for.
    const Case cases[] = {
        {"default cap of 3 minutes", Availability::Realistic, 180, 0, 180},
        {"time on screen does not count", Availability::Realistic, 180, 30, 180},
        {"short cap: the load decides", Availability::Realistic, 1, 0, 2.5f},
        {"no cap", Availability::Realistic, 0, 0, 2.5f},
        {"ready mode has none", Availability::Ready, 180, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsConfig config = Config(c.mode);
        config.interstitialInterval = c.interval;
        Start(config);
        int closed = 0;
        // Every quarter second a transition asks for one; without one ready it goes on at once
        // (`closed` runs in the next Update). Returns the seconds played until one is ready.
        auto playUntilReady = [&] {
            const float step = 0.25f;
            float played = 0;
            const int before = closed;
            while (!ads.IsInterstitialAvailable() && played < 400) {
                ads.ShowInterstitial([&] { ++closed; });
                EXPECT_EQ(ads.Showing(), Overlay::None);
                ads.Update(step);
                played += step;
            }
            // Each refused request must have run its callback exactly once, one per step: 180 s in
            // steps of 0.25 s makes 720. Adding 0.5 rounds to the nearest whole number before the
            // cast cuts off the fraction.
            EXPECT_EQ(closed - before, static_cast<int>(played / step + 0.5f));
            return played;
        };
        ads.Initialize(nullptr);
        EXPECT_NEAR(playUntilReady(), c.readyAt, 0.25f);
        ads.ShowInterstitial([&] { ++closed; });
        ASSERT_EQ(ads.Showing(), Overlay::Interstitial);
        // For the case with 30 s on screen the next wait must still be 180 s of play; if this time
        // counted, it would be about 150.
        ads.Update(c.onScreen);
        ads.Skip();
        // Read before the next Update, because Skip only queues the callback. The Update(0) then
        // delivers it without adding play time to the wait measured next.
        const int shown = closed;
        ads.Update(0);
        EXPECT_EQ(closed, shown + 1);
        EXPECT_NEAR(playUntilReady(), c.readyAt, 0.25f);
    }
}

TEST_F(AdsTest, InterstitialClosesOnlyAfterDelay) {
    Start(Config(Availability::Ready));
    int closed = 0;
    ads.ShowInterstitial([&] { ++closed; });
    ASSERT_EQ(ads.Showing(), Overlay::Interstitial);
    EXPECT_NE(ads.OverlayTitle().find("Furrow"), std::string::npos);
    EXPECT_FALSE(ads.OverlayText().empty());
    EXPECT_FALSE(ads.IsInterstitialAvailable());
    EXPECT_FALSE(ads.Close());
    // After 1.5 s half a second is left, so the delay is 2 s; the next 0.5 s reaches it exactly,
    // and closing is allowed from that moment.
    ads.Update(1.5f);
    EXPECT_FALSE(ads.CanClose());
    EXPECT_FALSE(ads.Close());
    EXPECT_NEAR(ads.SecondsLeft(), 0.5f, 1e-5f);
    ads.Update(0.5f);
    EXPECT_TRUE(ads.CanClose());
    EXPECT_TRUE(ads.Close());
    EXPECT_EQ(ads.Showing(), Overlay::None);
    EXPECT_EQ(ads.OverlayTitle(), "");
    EXPECT_EQ(closed, 0);  // closed outside Update: runs in the next one
    ads.Update(0.0f);
    ads.Update(0.0f);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ads.Close());
}

TEST_F(AdsTest, CallbacksRunOnceInsideUpdateInQueueOrder) {
    Start(Config(Availability::Ready));
    std::vector<std::string> order;
    ads.Initialize([&] {
        order.push_back("init");
        // Queued by a callback: must wait for the next Update.
        ads.Initialize([&] { order.push_back("nested"); });
    });
    // This one goes on screen, so its callback is held until the overlay closes. That is why it
    // comes after the two refusals below, which are queued at the time of the request.
    ads.ShowInterstitial([&] { order.push_back("interstitial"); });
    // Something is on screen: both requests are refused and answered as not shown.
    ads.ShowRewardedVideo([&](bool watched) { order.push_back(watched ? "rw-yes" : "rw-no"); });
    ads.ShowInterstitial([&] { order.push_back("second-interstitial"); });
    EXPECT_EQ(ads.Showing(), Overlay::Interstitial);
    ads.Skip();
    EXPECT_TRUE(order.empty());

    ads.Update(0.0f);
    EXPECT_EQ(order,
              (std::vector<std::string>{"init", "rw-no", "second-interstitial", "interstitial"}));
    ads.Update(0.0f);
    ads.Update(0.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"init", "rw-no", "second-interstitial",
                                               "interstitial", "nested"}));
}

TEST_F(AdsTest, RewardedShowWhileRewardedShowingKeepsTheFirst) {
    Start(Config(Availability::Realistic, 0.0f));
    ads.LoadRewardedVideo();
    ads.Update(2.5f);
    std::vector<int> results;  // 1 watched, 0 not watched; first video adds 10
    ads.ShowRewardedVideo([&](bool w) { results.push_back(10 + w); });
    ads.ShowRewardedVideo([&](bool w) { results.push_back(w); });
    // This one Update both answers the refused request and runs the video to its end. The first
    // callback still waits, because reaching the end does not close the overlay.
    ads.Update(ads.Config().rewardedSeconds);
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(ads.Showing(), Overlay::Rewarded);
    EXPECT_TRUE(ads.Close());
    ads.Update(0.0f);
    EXPECT_EQ(results, (std::vector<int>{0, 11}));
}

TEST_F(AdsTest, RewardedWatchedOnlyWhenRunToTheEnd) {
    enum class Action { Close, FinishWatched, Skip };
    struct Case {
        const char* name;
        float watchSeconds;
        Action action;
        bool watched;
    };
    // The default video lasts 15 s, so 14 falls short and 15 just counts. Skip reports not watched
    // even past the end, and FinishWatched reports watched after a single second: the way of
    // closing matters as well as the time.
    const Case cases[] = {
        {"close before end", 14.0f, Action::Close, false},
        {"close after end", 15.0f, Action::Close, true},
        {"finish watched early", 1.0f, Action::FinishWatched, true},
        {"skip early", 1.0f, Action::Skip, false},
        {"skip after end", 20.0f, Action::Skip, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Config(Availability::Ready));
        std::vector<bool> results;
        ads.ShowRewardedVideo([&](bool watched) { results.push_back(watched); });
        ASSERT_EQ(ads.Showing(), Overlay::Rewarded);
        EXPECT_TRUE(ads.CanClose());
        ads.Update(c.watchSeconds);
        bool closed = c.action == Action::Close           ? ads.Close()
                      : c.action == Action::FinishWatched ? ads.FinishWatched()
                                                          : ads.Skip();
        EXPECT_TRUE(closed);
        EXPECT_EQ(ads.Showing(), Overlay::None);
        EXPECT_TRUE(results.empty());
        ads.Update(0.0f);
        ads.Update(0.0f);
        EXPECT_EQ(results, std::vector<bool>{c.watched});
        EXPECT_FALSE(ads.Close());
        EXPECT_FALSE(ads.FinishWatched());
        EXPECT_FALSE(ads.Skip());
    }
}

TEST_F(AdsTest, RewardedOverlayTextCountsDown) {
    Start(Config(Availability::Ready));
    ads.ShowRewardedVideo(nullptr);
    EXPECT_EQ(ads.OverlayText(), "Reward in 15 s");
    ads.Update(2.5f);
    // 12.5 s are left and the text rounds up to 13, so it does not show 0 while time remains.
    EXPECT_EQ(ads.OverlayText(), "Reward in 13 s");
    ads.Update(12.5f);
    EXPECT_EQ(ads.OverlayText(), "Reward earned: close to collect");
    EXPECT_FALSE(ads.OverlayTitle().empty());
}

TEST_F(AdsTest, HandlersCanBeRemovedWhileBeingCalled) {
    ads.Configure(Config(Availability::Ready));
    std::vector<std::string> calls;
    // An id is known only once its handler has been added, so the lambdas capture these variables
    // by reference and read them when called; they need to be declared first.
    int first = 0, third = 0;
    first = ads.AddRewardedLoadedHandler([&] {
        calls.push_back("first");
        ads.RemoveHandler(first);
    });
    const int second = ads.AddRewardedLoadedHandler([&] {
        calls.push_back("second");
        // Third is still waiting its turn in the same round, and removing it now must keep it from
        // being called. In the later round the id is already gone and removing it again does
        // nothing.
        ads.RemoveHandler(third);
    });
    third = ads.AddRewardedLoadedHandler([&] { calls.push_back("third"); });
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);

    ads.LoadRewardedVideo();
    ads.Update(0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    ads.LoadRewardedVideo();
    ads.Update(0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));

    // Ids stay unique across Configure, so an old id cannot remove a new handler.
    ads.Configure(Config(Availability::Ready));
    int fresh = 0;
    const int id = ads.AddRewardedLoadedHandler([&] { ++fresh; });
    EXPECT_NE(id, first);
    EXPECT_NE(id, second);
    EXPECT_NE(id, third);
    ads.RemoveHandler(first);
    ads.RemoveHandler(second);
    ads.RemoveHandler(third);
    ads.LoadRewardedVideo();
    ads.Update(0.0f);
    EXPECT_EQ(fresh, 1);
}

TEST_F(AdsTest, ConfigureResetsEverything) {
    Start(Config(Availability::Realistic));
    int ran = 0;
    ads.Initialize([&] { ++ran; });
    ads.ShowBanner(BannerPosition::Bottom, BannerType::Banner);
    ads.LoadRewardedVideo();
    ads.Update(2.5f);  // interstitial and rewarded loaded, init callback ran
    ASSERT_EQ(ran, 1);
    ASSERT_EQ(outcomes, std::vector<std::string>{"loaded"});
    ASSERT_TRUE(ads.IsInterstitialAvailable());
    outcomes.clear();
    ads.LoadRewardedVideo();  // queues a loaded event
    ads.ShowInterstitial([&] { ++ran; });
    ads.Skip();  // queues the closed callback

    ads.Configure(Config(Availability::Realistic));
    EXPECT_FALSE(ads.IsInitialized());
    EXPECT_FALSE(ads.IsBannerShown());
    EXPECT_EQ(ads.Showing(), Overlay::None);
    EXPECT_FALSE(ads.IsInterstitialAvailable());
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    // Long enough for a load left over from before to finish, and the moment a leftover event or
    // callback would be delivered; ran and outcomes must not change.
    ads.Update(10.0f);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(outcomes.empty());  // old handlers gone, old queue dropped
    ads.Update(10.0f);
    EXPECT_FALSE(ads.IsInterstitialAvailable());  // no load runs until Initialize again

    // Configure from inside a callback drops the rest of that batch too.
    Start(Config(Availability::Ready));
    ads.Initialize([&] { ads.Configure(Config(Availability::Ready)); });
    // Queued in the same batch, after the callback that resets the service, so it must be dropped
    // and ran stays at 1.
    ads.Initialize([&] { ++ran; });
    ads.Update(0.0f);
    ads.Update(0.0f);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(ads.IsInitialized());
}

TEST_F(AdsTest, BadNumbersAreClampedNotFatal) {
    AdsConfig config = Config(Availability::Realistic, 7.0f);
    config.loadSeconds = -1.0f;
    config.rewardedSeconds = std::numeric_limits<float>::quiet_NaN();
    Start(config);
    EXPECT_EQ(ads.Config().loadSeconds, 0.0f);
    EXPECT_EQ(ads.Config().rewardedSeconds, 0.0f);
    // 7 is cut to 1, a certain failure, which is why the outcome below cannot be loaded.
    EXPECT_EQ(ads.Config().failChance, 1.0f);
    ads.LoadRewardedVideo();
    ads.Update(-3.0f);
    ads.Update(std::numeric_limits<float>::infinity());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_NE(outcomes[0], "loaded");
}

}  // namespace
}  // namespace furrow::ads
