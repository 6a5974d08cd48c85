// Mediation_Manager: the game's side of the ads service (banner, interstitials) and the scene
// change that follows an interstitial, decided by the stored PostAdAction (core/store_keys.h):
//   StartLevel → LevelNameDay; NextLevel, RetryLevel, RetryFromPause → the active scene again;
//   ExitToGarage → garageName; anything else → none.
// Callers find it on the object tagged "Ads".
#pragma once
#include <functional>
#include <string>

#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class Mediation_Manager : public Script {
public:
    std::string LevelNameDay = "MainLevel";
    std::string garageName = "Garage";

    void OnStart() override;

    void ShowBanner();
    void HideBanner();
    void RequestRewardedVideo();
    static bool IsInterstitialAvailable();
    void ShowInterstitial();
    void OnInterstitialClosed();
    void OnInitialized();

    // The component on the active object tagged "Ads", or nullptr.
    static Mediation_Manager* Find();
    // The component on `ads` (a screen's reference to the "Ads" object), or nullptr.
    static Mediation_Manager* Of(const SceneObject* ads);
    static void Register();
};

// How the screens leave behind an interstitial: when one is ready and `ads` carries the
// controller, it shows it (its post-ad step then changes the scene), after writing "Ad
// Available" when `announce` is set; otherwise `fallback` runs.
void HandOverToInterstitial(SceneObject* ads, bool announce, const std::function<void()>& fallback);

// The post-ad step with the given scene names (runs also when the manager that showed the ad
// is gone by the time the ad closes).
void RunPostAdStep(const std::string& levelNameDay, const std::string& garageName);

}  // namespace furrow
