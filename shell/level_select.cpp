/*
 * Keeps the number of open levels in temp, a working copy of the stored count, and derives the
 * locks, the ad buttons and the level check from it. Startup settles the daily count, temp and the
 * cooldown before it first draws the list, because all three decide which ad button shows. An ad
 * passes through request, loaded callback, watch click and completion callback, which hands a
 * watched video on to the unlock. The unlock updates temp, the store and the list together, and a
 * per-frame check brings the next button back once the cooldown is over.
 */
#include "shell/level_select.h"

#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/time.h"
#include "packages/ads/ads_mediation.h"

namespace furrow {
namespace {
void SetActive(const Ref<SceneObject>& ref, bool active) {
    if (SceneObject* o = ref.Get()) o->SetActive(active);
}
void SetInteractable(const Ref<Button>& ref, bool on) {
    if (Button* b = ref.Get()) b->interactable = on;
}
// The game clock from which the next rewarded unlock is allowed. A stored value that is not a
// number would compare false with every clock and end unlocks for good: it counts as none.
float NextAdAvailableTime() {
    float next = Store().GetFloat(keys::kNextAdAvailableTime);
    return std::isnan(next) ? 0.0f : next;
}
}  // namespace

void LevelSelect::OnStart() {
    ResetPopup();
    // Must run before SetupLevelUI, which reads the daily count through CanShowAdButton;
    // yesterday's count could otherwise hide the button.
    ResetDailyLimitIfNewDay();
    temp = Store().GetInt(keys::kTruckLevelNum);
    // The game clock starts at 0 every launch, while the stored cooldown end is a clock value of
    // an earlier launch: an end further ahead than one cooldown can only come from there, and
    // would hide the button for as long as that launch had run. Bring it back within one cooldown.
    float now = Time::GameTime();
    // For example, with a stored end of 900, a clock of 3 and a cooldown of 120, the end becomes
    // 123. An end of 100 is within reach and stays.
    if (NextAdAvailableTime() > now + adCooldownSeconds) {
        Store().SetFloat(keys::kNextAdAvailableTime, now + adCooldownSeconds);
    }
    SetupLevelUI();
}

void LevelSelect::OnFrame() {
    // The cooldown runs out by the clock alone, with no event to announce it, so the buttons are
    // checked again each frame.
    UpdateAdButtonStates();
}

void LevelSelect::OnDestroy() {
    Unsubscribe();
}

void LevelSelect::Unsubscribe() {
    // The handlers belong to the shared ads service and would outlive this object, so each stored
    // id is removed there before the list is cleared.
    for (int id : subscriptions_) ads::AdsMediation::Instance().RemoveHandler(id);
    subscriptions_.clear();
}

bool LevelSelect::CanShowAdButton() const {
    // With a limit of 4, counts 0 to 3 pass and a count of 4 refuses. Both this test and the
    // cooldown must allow the ad.
    if (GetDailyAdCount() >= dailyLimit) return false;
    return Time::GameTime() >= NextAdAvailableTime();
}

int LevelSelect::GetDailyAdCount() const {
    return Store().GetInt(keys::kDailyAdCount);
}

void LevelSelect::ResetDailyLimitIfNewDay() {
    std::string today = Application::LocalDate();
    // Any difference in the date starts a new count, including a clock set back. The date is
    // stored along with the zero, so further calls on the same day leave the count alone.
    if (Store().GetString(keys::kLastAdDate) != today) {
        Store().SetInt(keys::kDailyAdCount, 0);
        Store().SetString(keys::kLastAdDate, today);
    }
}

void LevelSelect::LoadLevel(int id) {
    // Level ids start at 0 while temp is a count: with temp at 3, ids 0, 1 and 2 can be chosen and
    // 3 is still locked.
    if (id >= temp) return;
    // The choice is handed over through the store: LevelLoader reads this key when the level scene
    // starts.
    Store().SetInt(keys::kTruckLevelID, id);
    SetActive(CarSelectMenu, true);
    SetActive(LevelSelectMenu, false);
}

void LevelSelect::SetupLevelUI() {
    for (size_t i = 0; i < Locks.size(); ++i) {
        int level = static_cast<int>(i);
        // With temp at 2, locks 0 and 1 disappear and those from 2 on show; only ad button 2, the
        // first locked level, may appear.
        SetActive(Locks[i], level >= temp);
        // AdButtons may be shorter than Locks; levels beyond its end simply have no ad button.
        if (i < AdButtons.size()) {
            SetActive(AdButtons[i], false);
            if (level == temp && CanShowAdButton()) SetActive(AdButtons[i], true);
        }
    }
}

void LevelSelect::UpdateAdButtonStates() {
    bool allowed = CanShowAdButton();
    for (size_t i = 0; i < AdButtons.size(); ++i) {
        SceneObject* button = AdButtons[i].Get();
        bool want = static_cast<int>(i) == temp && allowed;
        // Touches the object only when its state has to change, since this runs every frame.
        if (button && button->IsActiveSelf() != want) button->SetActive(want);
    }
}

void LevelSelect::UnlockNextLevelViaAd() {
    // Checked again here because this is also a registered operation, so a call need not come from
    // a visible ad button.
    if (!CanShowAdButton()) {
        Log::Info("Can't unlock now: cooldown or daily limit reached.");
        return;
    }
    temp += 1;
    Store().SetInt(keys::kTruckLevelNum, temp);
    Store().SetInt(keys::kDailyAdCount, GetDailyAdCount() + 1);
    // Unlocking at clock 50 with a cooldown of 120 allows the next one from 170 on.
    Store().SetFloat(keys::kNextAdAvailableTime, Time::GameTime() + adCooldownSeconds);
    Store().Flush();
    // Comes after the store writes: the list is redrawn with the new count and cooldown, so the
    // next level's ad button stays hidden for now.
    SetupLevelUI();
}

void LevelSelect::SetStatus(const std::string& text) {
    if (Text* t = statusText.Get()) t->text = text;
}

void LevelSelect::ResetPopup() {
    // The popup starts with only the request button usable; the watch button is enabled by
    // OnRewardedAdLoaded.
    SetInteractable(requestAdButton, true);
    SetInteractable(watchAdButton, false);
    SetStatus("Ad Not Available. Request Ad.");
}

void LevelSelect::OnRequestAdClick() {
    SetInteractable(requestAdButton, false);
    SetStatus("Requesting Ad...");
    auto& ads = ads::AdsMediation::Instance();
    ads.LoadRewardedVideo();
    // One subscription of each kind is enough: a second request must not double the handlers.
    Unsubscribe();
    // The callbacks hold a Ref instead of the raw pointer and test it when they run, as the ad may
    // load after this object has gone.
    Ref<LevelSelect> self(this);
    subscriptions_.push_back(ads.AddRewardedLoadedHandler([self] {
        if (LevelSelect* s = self.Get()) s->OnRewardedAdLoaded();
    }));
    subscriptions_.push_back(ads.AddRewardedLoadFailedHandler([self](const std::string& error) {
        if (LevelSelect* s = self.Get()) s->OnRewardedAdFailed(error);
    }));
}

void LevelSelect::OnRewardedAdLoaded() {
    SetStatus("Ad Ready! Click to Watch.");
    SetInteractable(watchAdButton, true);
}

void LevelSelect::OnRewardedAdFailed(std::string error) {
    SetStatus("Ad Failed to Load: " + error);
}

void LevelSelect::OnWatchAdClick() {
    Log::Info("Showing rewarded ad...");
    // Both buttons go off before the video is shown, so a second click cannot start another one.
    SetInteractable(watchAdButton, false);
    SetInteractable(requestAdButton, false);
    SetStatus("Playing Ad...");
    ShowRewardedAd();
}

void LevelSelect::ShowRewardedAd() {
    auto& ads = ads::AdsMediation::Instance();
    if (!ads.IsRewardedVideoAvailable()) {
        Log::Info("Rewarded ad not available yet.");
        return;
    }
    Log::Info("Showing rewarded ad...");
    Ref<LevelSelect> self(this);
    ads.ShowRewardedVideo([self](bool watched) {
        if (LevelSelect* s = self.Get()) s->OnRewardedAdComplete(watched);
    });
}

void LevelSelect::OnRewardedAdComplete(bool adWatched) {
    // A video closed early reports false and unlocks nothing.
    if (adWatched) OnAdCompleted();
}

void LevelSelect::OnAdCompleted() {
    Log::Info("Rewarded ad watched, unlocking next level...");
    UnlockNextLevelViaAd();
    // Runs even when the unlock was refused, so the popup is ready for another request either way.
    ResetPopup();
}

void LevelSelect::Register() {
    RegisterType<LevelSelect>("LevelSelect")
        .Field("Locks", &LevelSelect::Locks)
        .Field("AdButtons", &LevelSelect::AdButtons)
        .Field("LevelSelectMenu", &LevelSelect::LevelSelectMenu)
        .Field("CarSelectMenu", &LevelSelect::CarSelectMenu)
        .Field("requestAdButton", &LevelSelect::requestAdButton)
        .Field("watchAdButton", &LevelSelect::watchAdButton)
        .Field("statusText", &LevelSelect::statusText)
        .Op("LoadLevel", &LevelSelect::LoadLevel)
        .Op("OnRequestAdClick", &LevelSelect::OnRequestAdClick)
        .Op("OnWatchAdClick", &LevelSelect::OnWatchAdClick)
        .Op("ShowRewardedAd", &LevelSelect::ShowRewardedAd)
        .Op("OnRewardedAdComplete", &LevelSelect::OnRewardedAdComplete)
        .Op("OnAdCompleted", &LevelSelect::OnAdCompleted)
        .Op("UnlockNextLevelViaAd", &LevelSelect::UnlockNextLevelViaAd)
        .Op("ResetPopup", &LevelSelect::ResetPopup);
}

}  // namespace furrow
