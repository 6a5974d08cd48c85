// LevelSelect: the garage's level list with its locks, the choice of a level, and the unlock of
// the next level by a rewarded video (at most dailyLimit a local day, adCooldownSeconds of game
// clock apart).
#pragma once
#include <string>
#include <vector>

#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class LevelSelect : public Script {
public:
    std::vector<Ref<SceneObject>> Locks;
    std::vector<Ref<SceneObject>> AdButtons;
    Ref<SceneObject> LevelSelectMenu;
    Ref<SceneObject> CarSelectMenu;
    Ref<Button> requestAdButton;
    Ref<Button> watchAdButton;
    Ref<Text> statusText;

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    void LoadLevel(int id);
    void OnRequestAdClick();
    void OnWatchAdClick();
    void ShowRewardedAd();
    void OnRewardedAdComplete(bool adWatched);
    void OnAdCompleted();
    void UnlockNextLevelViaAd();
    void ResetPopup();
    void OnRewardedAdLoaded();
    void OnRewardedAdFailed(std::string error);
    bool CanShowAdButton() const;
    int GetDailyAdCount() const;
    void ResetDailyLimitIfNewDay();
    void SetupLevelUI();
    void UpdateAdButtonStates();

    int UnlockedLevels() const { return temp; }
    static void Register();

private:
    void SetStatus(const std::string& text);
    void Unsubscribe();
    int temp = 0;
    int dailyLimit = 4;
    float adCooldownSeconds = 120.0f;
    std::vector<int> subscriptions_;
};

}  // namespace furrow
