/*
 * Plays the part of an ad service without any network: a load is a countdown ending in a seeded
 * random draw, and an ad is an overlay state with a timer. Update is the clock; it advances loads
 * and the ad on screen, then runs the queued callbacks. Public calls change state at once but
 * leave their answers in the queue, so no caller is called back from inside its own call. Ready
 * mode can show an ad whenever none is up, None mode cannot, and Realistic mode depends on the
 * load states and the interstitial interval.
 */
#include "packages/ads/ads_mediation.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/log.h"

namespace furrow::ads {
namespace {

struct Card {
    const char* title;
    const char* text;
};

// The interstitial promotes the game's own content; shown in turn so players see each one.
constexpr std::array<Card, 3> kInterstitialCards{{
    {"Furrow: new fields to plough",
     "The Riverside set: twelve wet fields to plough before the first frost."},
    {"Furrow: a bigger tractor",
     "The six-wheel hauler pulls two full trailers up the steepest hill."},
    {"Furrow: harvest by night",
     "Bring the crop in by lamplight across the eight fields of the Valley set."},
}};

// One of these is drawn at random when a rewarded load fails in Realistic mode.
constexpr std::array<const char*, 3> kNetworkErrors{{
    "Network error: request timed out",
    "Network error: no connection to the ad server",
    "Network error: invalid response from the ad server",
}};

// Negative values, infinities and NaN all become 0, which means no wait, so the countdowns start
// from a usable number.
float NonNegative(float value, std::string_view name) {
    if (std::isfinite(value) && value >= 0) return value;
    Log::Warning(std::string("ads: ") + std::string(name) +
                 " must be a finite number >= 0; using 0");
    return 0;
}

}  // namespace

AdsMediation& AdsMediation::Instance() {
    static AdsMediation instance;
    return instance;
}

// Besides taking the settings, this drops the ad on screen, the queue and the handlers without
// calling any of them. nextHandlerId_ is left alone, so an id handed out earlier cannot match a
// handler added afterwards.
void AdsMediation::Configure(const AdsConfig& config) {
    config_ = config;
    config_.loadSeconds = NonNegative(config.loadSeconds, "loadSeconds");
    config_.interstitialCloseDelay =
        NonNegative(config.interstitialCloseDelay, "interstitialCloseDelay");
    config_.rewardedSeconds = NonNegative(config.rewardedSeconds, "rewardedSeconds");
    config_.interstitialInterval = NonNegative(config.interstitialInterval, "interstitialInterval");
    // Written as a negated range test so that NaN lands here too. 1.5 becomes 1; -0.2 and NaN
    // become 0.
    if (!(config.failChance >= 0 && config.failChance <= 1)) {
        Log::Warning("ads: failChance must be between 0 and 1; clamping");
        config_.failChance = config.failChance > 1 ? 1.0f : 0.0f;
    }
    random_.seed(config_.seed);

    initialized_ = false;
    bannerShown_ = false;
    bannerPosition_ = BannerPosition::Top;
    bannerCard_ = 0;
    showing_ = Overlay::None;
    secondsLeft_ = 0;
    interstitialState_ = LoadState::Idle;
    interstitialLoadLeft_ = 0;
    interstitialCapLeft_ = 0;
    rewardedState_ = LoadState::Idle;
    rewardedLoadLeft_ = 0;
    rewardedReplyQueued_ = false;
    interstitialClosed_ = nullptr;
    rewardedDone_ = nullptr;
    interstitialCard_ = 0;
    nextInterstitialCard_ = 0;
    queue_.clear();
    handlers_.clear();
    // Update may be running this very call from its batch, which has already been moved out of
    // queue_ and is out of reach of the clear above. The new number tells it to stop.
    ++generation_;
}

void AdsMediation::Initialize(std::function<void()> completion) {
    Queue(std::move(completion));
    initialized_ = true;
    // Only an idle slot starts loading, so a second Initialize neither restarts the load nor
    // resets the interval.
    if (config_.mode == Availability::Realistic && interstitialState_ == LoadState::Idle) {
        interstitialState_ = LoadState::Loading;
        interstitialLoadLeft_ = config_.loadSeconds;
        // Nor is the first one shown before the player has played a while.
        interstitialCapLeft_ = config_.interstitialInterval;
    }
}

void AdsMediation::ShowBanner(BannerPosition position, BannerType) {
    bannerPosition_ = position;
    bool filled = config_.mode != Availability::None;
    // Advances only when a hidden banner appears; moving a visible one keeps its card. The step
    // comes before the first use, so after Configure the order is card 1, 2, 0.
    if (filled && !bannerShown_) bannerCard_ = (bannerCard_ + 1) % kInterstitialCards.size();
    bannerShown_ = filled;
}

std::string AdsMediation::BannerText() const {
    return bannerShown_ ? kInterstitialCards[bannerCard_].title : "";
}

void AdsMediation::HideBanner() {
    bannerShown_ = false;
}

// An ad on screen blocks the next one in every mode; `loaded` counts only in Realistic mode.
bool AdsMediation::Available(bool loaded) const {
    if (showing_ != Overlay::None) return false;
    switch (config_.mode) {
        case Availability::Ready:
            return true;
        case Availability::None:
            return false;
        case Availability::Realistic:
            return loaded;
    }
    return false;
}

bool AdsMediation::IsInterstitialAvailable() const {
    return Available(initialized_ && interstitialState_ == LoadState::Loaded &&
                     interstitialCapLeft_ <= 0);
}

void AdsMediation::ShowInterstitial(std::function<void()> closed) {
    if (!IsInterstitialAvailable()) {
        // With no ad to show, the caller still gets its callback on a later Update, so a game
        // waiting for it carries on.
        Queue(std::move(closed));
        return;
    }
    if (config_.mode == Availability::Realistic) {
        // The shown one is used up; keep the next one coming.
        interstitialState_ = LoadState::Loading;
        // The next load runs on while this ad is on screen, but the interval waits until it is
        // closed.
        interstitialLoadLeft_ = config_.loadSeconds;
        interstitialCapLeft_ = config_.interstitialInterval;
    }
    showing_ = Overlay::Interstitial;
    secondsLeft_ = config_.interstitialCloseDelay;
    interstitialClosed_ = std::move(closed);
    interstitialCard_ = nextInterstitialCard_;
    nextInterstitialCard_ = (nextInterstitialCard_ + 1) % kInterstitialCards.size();
}

void AdsMediation::LoadRewardedVideo() {
    switch (config_.mode) {
        case Availability::Ready:
            QueueRewardedLoaded();
            return;
        case Availability::None:
            // Requests made before the reply has gone out share that one reply.
            if (rewardedReplyQueued_) return;
            rewardedReplyQueued_ = true;
            Queue([this] {
                rewardedReplyQueued_ = false;
                DispatchFailed("No fill");
            });
            return;
        case Availability::Realistic:
            // A request during a load simply joins it; the result reaches the handlers once for
            // both.
            if (rewardedState_ == LoadState::Loading) return;
            if (rewardedState_ == LoadState::Loaded) {
                QueueRewardedLoaded();
                return;
            }
            rewardedState_ = LoadState::Loading;
            rewardedLoadLeft_ = config_.loadSeconds;
            return;
    }
}

bool AdsMediation::IsRewardedVideoAvailable() const {
    return Available(rewardedState_ == LoadState::Loaded);
}

void AdsMediation::ShowRewardedVideo(std::function<void(bool)> done) {
    if (!IsRewardedVideoAvailable()) {
        // The test has to be made here: the wrapping lambda is never empty, so Queue would accept
        // it and calling an empty `done` would throw.
        if (done) Queue([done = std::move(done)] { done(false); });
        return;
    }
    // The video is used up and, unlike the interstitial, no new load starts by itself;
    // LoadRewardedVideo has to be called again.
    if (config_.mode == Availability::Realistic) rewardedState_ = LoadState::Idle;
    showing_ = Overlay::Rewarded;
    secondsLeft_ = config_.rewardedSeconds;
    rewardedDone_ = std::move(done);
}

int AdsMediation::AddRewardedLoadedHandler(std::function<void()> handler) {
    assert(handler && "AddRewardedLoadedHandler needs a handler");
    int id = nextHandlerId_++;
    // Each entry fills one of its two callback slots and leaves the other null, which is how the
    // dispatchers tell the kinds apart. Both kinds draw ids from the same counter, so
    // RemoveHandler serves either.
    handlers_.push_back({id, std::move(handler), nullptr});
    return id;
}

int AdsMediation::AddRewardedLoadFailedHandler(std::function<void(const std::string&)> handler) {
    assert(handler && "AddRewardedLoadFailedHandler needs a handler");
    int id = nextHandlerId_++;
    handlers_.push_back({id, nullptr, std::move(handler)});
    return id;
}

void AdsMediation::RemoveHandler(int id) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        if (it->id == id) {
            handlers_.erase(it);
            return;
        }
    }
}

void AdsMediation::Update(float unscaledSeconds) {
    assert(!updating_ && "AdsMediation::Update called from inside its own callback");
    if (!std::isfinite(unscaledSeconds) || unscaledSeconds < 0) {
        Log::Warning("ads: Update needs a finite time step >= 0; treating it as 0");
        unscaledSeconds = 0;
    }
    // Runs before the batch is taken, so a load that finishes in this step is announced in this
    // same call.
    AdvanceLoads(unscaledSeconds);
    if (showing_ != Overlay::None) secondsLeft_ = std::max(0.0f, secondsLeft_ - unscaledSeconds);

    // Only what was queued before this point runs now: a callback that queues another one (say
    // by showing an ad) gets it in the next frame, never re-entrantly in this one.
    auto batch = std::move(queue_);
    // A moved-from vector has unspecified contents, so it is emptied explicitly before callbacks
    // add to it.
    queue_.clear();
    updating_ = true;
    const uint64_t generation = generation_;
    for (auto& callback : batch) {
        if (generation_ != generation) break;  // a callback called Configure: the rest is stale
        callback();
    }
    updating_ = false;
}

std::string AdsMediation::OverlayTitle() const {
    switch (showing_) {
        case Overlay::Interstitial:
            return kInterstitialCards[interstitialCard_].title;
        case Overlay::Rewarded:
            return "Rewarded video";
        case Overlay::None:
            break;
    }
    return {};
}

std::string AdsMediation::OverlayText() const {
    switch (showing_) {
        case Overlay::Interstitial:
            return kInterstitialCards[interstitialCard_].text;
        case Overlay::Rewarded:
            if (secondsLeft_ <= 0) return "Reward earned: close to collect";
            // Rounded up: 2.3 seconds left reads "3 s", and 0 is handled by the line above.
            return "Reward in " + std::to_string(static_cast<int>(std::ceil(secondsLeft_))) + " s";
        case Overlay::None:
            break;
    }
    return {};
}

bool AdsMediation::CanClose() const {
    switch (showing_) {
        case Overlay::Interstitial:
            return secondsLeft_ <= 0;
        case Overlay::Rewarded:
            return true;  // closing early just forfeits the reward
        case Overlay::None:
            return false;
    }
    return false;
}

bool AdsMediation::Close() {
    if (!CanClose()) return false;
    // An interstitial gets here only with its time run out; a rewarded video closed early passes
    // false and forfeits the reward.
    CloseOverlay(secondsLeft_ <= 0);
    return true;
}

// Ends a rewarded video as if watched to the end, whatever time was left. Other overlays are
// refused.
bool AdsMediation::FinishWatched() {
    if (showing_ != Overlay::Rewarded) return false;
    secondsLeft_ = 0;
    CloseOverlay(true);
    return true;
}

// Bypasses CanClose and counts as not watched. An interstitial's callback is still queued, as it
// takes no result.
bool AdsMediation::Skip() {
    if (showing_ == Overlay::None) return false;
    CloseOverlay(false);
    return true;
}

void AdsMediation::Queue(std::function<void()> callback) {
    // Empty callbacks are dropped here, so Update can call each entry without a test.
    if (callback) queue_.push_back(std::move(callback));
}

void AdsMediation::QueueRewardedLoaded() {
    if (rewardedReplyQueued_) return;
    rewardedReplyQueued_ = true;
    Queue([this] {
        // Cleared before the handlers run, so one that calls LoadRewardedVideo again gets a fresh
        // reply on the next Update.
        rewardedReplyQueued_ = false;
        DispatchLoaded();
    });
}

void AdsMediation::QueueRewardedFailed(std::string message) {
    Queue([this, message = std::move(message)] { DispatchFailed(message); });
}

void AdsMediation::AdvanceLoads(float seconds) {
    if (config_.mode != Availability::Realistic) return;
    // Play time counts towards the cap; the ad on screen does not.
    if (showing_ == Overlay::None)
        interstitialCapLeft_ = std::max(0.0f, interstitialCapLeft_ - seconds);
    // This slot is handled before the rewarded one, and both draw from the same generator, so
    // swapping them would change what a given seed produces.
    if (interstitialState_ == LoadState::Loading) {
        interstitialLoadLeft_ -= seconds;
        if (interstitialLoadLeft_ <= 0) {
            if (DrawFailure()) {
                // Nobody asked for it, so nobody is told; just try again later.
                interstitialLoadLeft_ = config_.loadSeconds;
            } else {
                interstitialState_ = LoadState::Loaded;
            }
        }
    }
    if (rewardedState_ == LoadState::Loading) {
        rewardedLoadLeft_ -= seconds;
        if (rewardedLoadLeft_ <= 0) {
            if (DrawFailure()) {
                // Back to Idle, so the next LoadRewardedVideo can start a new attempt; there is no
                // automatic retry.
                rewardedState_ = LoadState::Idle;
                QueueRewardedFailed(kNetworkErrors[random_() % kNetworkErrors.size()]);
            } else {
                rewardedState_ = LoadState::Loaded;
                QueueRewardedLoaded();
            }
        }
    }
}

bool AdsMediation::DrawFailure() {
    // Straight from mt19937's 32-bit output, so a seed gives the same outcomes on every
    // standard library (the library distributions may differ from one to another).
    const double draw = static_cast<double>(random_()) / 4294967296.0;
    // The draw lies in [0, 1), so a chance of 0 never fails and 1 always does. An output of
    // 2147483648 gives 0.5, which fails at 0.6 but not at 0.5.
    return draw < config_.failChance;
}

void AdsMediation::CloseOverlay(bool watched) {
    // Remembered because the state is cleared before the callback is chosen. The exchanges below
    // empty the stored callback, so it cannot be queued twice.
    const Overlay closing = showing_;
    showing_ = Overlay::None;
    secondsLeft_ = 0;
    if (closing == Overlay::Interstitial) {
        Queue(std::exchange(interstitialClosed_, nullptr));
    } else if (closing == Overlay::Rewarded) {
        if (auto done = std::exchange(rewardedDone_, nullptr)) {
            Queue([done = std::move(done), watched] { done(watched); });
        }
    }
}

bool AdsMediation::IsHandlerRegistered(int id) const {
    for (const auto& handler : handlers_) {
        if (handler.id == id) return true;
    }
    return false;
}

void AdsMediation::DispatchLoaded() {
    // Walk a copy: a handler may remove itself or others (or add new ones) while we call them.
    const auto snapshot = handlers_;
    for (const auto& handler : snapshot) {
        // The registration check skips handlers removed by an earlier one in this walk, including
        // all that remain if it called Configure. Those added meanwhile wait for the next
        // dispatch.
        if (handler.loaded && IsHandlerRegistered(handler.id)) handler.loaded();
    }
}

void AdsMediation::DispatchFailed(const std::string& message) {
    const auto snapshot = handlers_;
    for (const auto& handler : snapshot) {
        if (handler.failed && IsHandlerRegistered(handler.id)) handler.failed(message);
    }
}

}  // namespace furrow::ads
