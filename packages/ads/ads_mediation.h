// The ads mediation service: banner, interstitial and rewarded video.
//
// A simulated network. Loads take time and may fail with a message; an interstitial covers the
// screen with a card promoting the game's own content and can be closed after a short delay; a
// rewarded video counts down and reports whether it was watched to the end. Nothing runs on
// another thread: every callback and event handler runs inside Update(), which the game calls
// once per frame at the frame boundary, so handlers may touch the scene freely.
//
// One service per process, like the platform service it stands in for (Instance()).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace furrow::ads {

enum class BannerPosition { Top, Bottom };
enum class BannerType { Banner };

// How the simulated network behaves.
enum class Availability {
    Realistic,  // every load takes loadSeconds and fails with failChance
    Ready,      // every ad is available at once, every load succeeds in the next Update
    None,       // nothing ever loads; loads fail with "No fill"
};

struct AdsConfig {
    Availability mode = Availability::Realistic;
    float loadSeconds = 2.5f;             // unscaled seconds from a load request to its outcome
    float failChance = 0.15f;             // chance that a realistic load fails
    float interstitialCloseDelay = 2.0f;  // unscaled seconds before the close button appears
    float rewardedSeconds = 15.0f;        // length of a rewarded video
    // The realistic network's frequency cap: the first interstitial is not ready until this many
    // unscaled seconds of play after Initialize, and each next one as long after the last one
    // shown (0: no cap). Ready and None modes have no cap.
    float interstitialInterval = 180.0f;
    uint32_t seed = 1;  // random source of the realistic network
};

enum class Overlay { None, Interstitial, Rewarded };

class AdsMediation {
public:
    static AdsMediation& Instance();

    // Back to a freshly started service with this configuration: nothing loaded or showing, no
    // handlers, not initialised. Pending callbacks are dropped.
    void Configure(const AdsConfig& config);
    const AdsConfig& Config() const { return config_; }

    // `completion` runs in the next Update. From now on the realistic network keeps an
    // interstitial loading or loaded: a new load starts when one is shown, a failed one is retried
    // after loadSeconds.
    void Initialize(std::function<void()> completion);
    bool IsInitialized() const { return initialized_; }

    // Shows at once; with Availability::None the banner never fills and stays hidden.
    void ShowBanner(BannerPosition position, BannerType type);
    void HideBanner();
    bool IsBannerShown() const { return bannerShown_; }
    BannerPosition GetBannerPosition() const { return bannerPosition_; }
    // The line the banner shows; each new showing takes the next of the game's own promotions.
    std::string BannerText() const;

    // True only when an interstitial can be shown now (and nothing is on screen). Ready mode has
    // one even before Initialize; the realistic network only after Initialize and a load, and not
    // within interstitialInterval of Initialize or of the last one shown.
    bool IsInterstitialAvailable() const;
    // Shows the interstitial; `closed` runs once, in the Update after the one it was closed in
    // (or after Close() outside Update). Without one available, or while something is on screen,
    // nothing is shown and `closed` runs in the next Update.
    void ShowInterstitial(std::function<void()> closed);

    // Asks for a rewarded video; the outcome is an event. A request while one is loading adds
    // nothing; with one already loaded the loaded event is raised again in the next Update.
    // Ready mode answers "loaded" in the next Update, None mode fails with "No fill".
    void LoadRewardedVideo();
    // True when a rewarded video can be shown now (loaded, or Ready mode) and nothing is on screen.
    bool IsRewardedVideoAvailable() const;
    // `done(watched)` runs once, in a later Update, after the video was closed; watched is true
    // only when it ran to its end. Showing consumes a loaded video. Without a video available, or
    // while something is on screen, nothing is shown and `done(false)` runs in the next Update.
    void ShowRewardedVideo(std::function<void(bool)> done);

    // Events; the returned id (unique, never 0) removes the handler. Handlers run inside Update();
    // a handler may remove itself or another one, which then is not called any more.
    int AddRewardedLoadedHandler(std::function<void()> handler);
    int AddRewardedLoadFailedHandler(std::function<void(const std::string&)> handler);
    void RemoveHandler(int id);

    // The frame boundary: advances loads and countdowns by `unscaledSeconds`, then runs the
    // callbacks queued before the callback phase began, in the order they were queued. Whatever
    // those callbacks queue runs in the next Update.
    void Update(float unscaledSeconds);

    // What is on screen, for the overlay drawing and for input routing (an ad on screen takes
    // every touch).
    Overlay Showing() const { return showing_; }
    std::string OverlayTitle() const;
    std::string OverlayText() const;
    // Seconds until the close button appears (interstitial) or the video ends (rewarded).
    float SecondsLeft() const { return secondsLeft_; }
    bool CanClose() const;

    // The player's close button. Interstitial: closes when CanClose(). Rewarded: closes, watched
    // only when the countdown had finished. Returns whether something closed.
    bool Close();
    // Runs the rewarded video to its end and closes it (watched). Returns whether one was showing.
    bool FinishWatched();
    // Closes whatever is showing at once, rewarded as not watched (the player skipped).
    bool Skip();

private:
    // Whether an ad can show now in the configured mode; `loaded` is the realistic network's
    // answer.
    bool Available(bool loaded) const;
    AdsMediation() = default;
    enum class LoadState { Idle, Loading, Loaded };
    struct Handler {
        int id;
        std::function<void()> loaded;                    // set for rewarded-loaded handlers
        std::function<void(const std::string&)> failed;  // set for rewarded-load-failed handlers
    };

    void Queue(std::function<void()> callback);
    void QueueRewardedLoaded();
    void QueueRewardedFailed(std::string message);
    void AdvanceLoads(float seconds);
    bool DrawFailure();
    void CloseOverlay(bool watched);
    bool IsHandlerRegistered(int id) const;
    void DispatchLoaded();
    void DispatchFailed(const std::string& message);

    AdsConfig config_;
    bool initialized_ = false;
    bool bannerShown_ = false;
    BannerPosition bannerPosition_ = BannerPosition::Top;
    Overlay showing_ = Overlay::None;
    float secondsLeft_ = 0;
    std::mt19937 random_{1};
    LoadState interstitialState_ = LoadState::Idle;
    float interstitialLoadLeft_ = 0;
    float interstitialCapLeft_ = 0;  // seconds until the frequency cap lets the next one show
    LoadState rewardedState_ = LoadState::Idle;
    float rewardedLoadLeft_ = 0;
    // A queued "loaded" (or "No fill") reply answers every request made before it runs.
    bool rewardedReplyQueued_ = false;
    std::function<void()> interstitialClosed_;
    std::function<void(bool)> rewardedDone_;
    size_t bannerCard_ = 0;
    size_t interstitialCard_ = 0;
    size_t nextInterstitialCard_ = 0;
    std::vector<std::function<void()>> queue_;
    std::vector<Handler> handlers_;
    int nextHandlerId_ = 1;  // not reset by Configure, so a stale id never removes a new handler
    // Bumped by Configure so a callback batch already taken stops when a callback reconfigures.
    uint64_t generation_ = 0;
    bool updating_ = false;
};

}  // namespace furrow::ads
