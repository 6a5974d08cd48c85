/*
 * Passes banner, reward and interstitial requests on to the shared ads service and makes sure the
 * scene change after an interstitial still happens when no ad can be shown. A screen calls
 * HandOverToInterstitial, which picks either the manager or the screen's own fallback. The manager
 * shows the ad and, once it closes, runs the post-ad step, which reads the stored action and
 * requests the scene. That step is a free function taking the scene names as arguments, so it does
 * not depend on the manager still being alive.
 */
#include "shell/mediation_manager.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "packages/ads/ads_mediation.h"

namespace furrow {

using ads::AdsMediation;

void Mediation_Manager::OnStart() {
    // Initialization may finish after this object is gone, so the callback holds a Ref and tests
    // it before the call.
    Ref<Mediation_Manager> self(this);
    AdsMediation::Instance().Initialize([self] {
        if (Mediation_Manager* m = self.Get()) m->OnInitialized();
    });
}

void Mediation_Manager::OnInitialized() {}

void Mediation_Manager::ShowBanner() {
    AdsMediation::Instance().ShowBanner(ads::BannerPosition::Top, ads::BannerType::Banner);
}

void Mediation_Manager::HideBanner() {
    AdsMediation::Instance().HideBanner();
}

void Mediation_Manager::RequestRewardedVideo() {
    AdsMediation::Instance().LoadRewardedVideo();
}

bool Mediation_Manager::IsInterstitialAvailable() {
    return AdsMediation::Instance().IsInterstitialAvailable();
}

void Mediation_Manager::ShowInterstitial() {
    if (AdsMediation::Instance().IsInterstitialAvailable()) {
        Ref<Mediation_Manager> self(this);
        // The names are copied now because the fields cannot be read once the manager is gone. If
        // it is still there at closing time, its current fields are used instead.
        std::string level = LevelNameDay, garage = garageName;
        AdsMediation::Instance().ShowInterstitial([self, level, garage] {
            if (Mediation_Manager* m = self.Get())
                m->OnInterstitialClosed();
            else
                RunPostAdStep(level, garage);
        });
        return;
    }
    Log::Info("Interstitial not available.");
    // With no ad to wait for, the post-ad step runs at once; without this call the player would
    // stay in the finished scene.
    OnInterstitialClosed();
}

void Mediation_Manager::OnInterstitialClosed() {
    RunPostAdStep(LevelNameDay, garageName);
}

void RunPostAdStep(const std::string& levelNameDay, const std::string& garageName) {
    Engine& engine = Engine::Current();
    // The code is read afresh before each test: a scene request does not change it, but the
    // order of the tests is the rule.
    if (GetPostAdAction(Store()) == PostAdAction::StartLevel) engine.LoadScene(levelNameDay);
    // Asking for the active scene by name loads it afresh: in \"MainLevel\" this requests
    // \"MainLevel\" again. The level to play comes from the store, not from the scene name.
    if (GetPostAdAction(Store()) == PostAdAction::NextLevel)
        engine.LoadScene(engine.ActiveSceneName());
    if (GetPostAdAction(Store()) == PostAdAction::RetryLevel)
        engine.LoadScene(engine.ActiveSceneName());
    if (GetPostAdAction(Store()) == PostAdAction::RetryFromPause)
        engine.LoadScene(engine.ActiveSceneName());
    if (GetPostAdAction(Store()) == PostAdAction::ExitToGarage) engine.LoadScene(garageName);
    Log::Info("Interstitial closed. Now running post-ad logic inside Mediation_Manager.");
}

void HandOverToInterstitial(SceneObject* ads, bool announce,
                            const std::function<void()>& fallback) {
    // A null `ads` or an object without the component gives nullptr here, which leads to the
    // fallback below.
    Mediation_Manager* controller = Mediation_Manager::Of(ads);
    // Availability is a static question and needs no controller, but showing the ad does, so both
    // must hold. Exactly one of the two branches runs, and the scene change is left to it.
    if (Mediation_Manager::IsInterstitialAvailable() && controller) {
        if (announce) Log::Info("Ad Available");
        controller->ShowInterstitial();
    } else {
        fallback();
    }
}

Mediation_Manager* Mediation_Manager::Find() {
    return Of(Engine::Current().FindWithTag("Ads"));
}

Mediation_Manager* Mediation_Manager::Of(const SceneObject* ads) {
    // Accepts null so that a failed tag search or an unset reference can be passed straight in.
    return ads ? ads->GetComponent<Mediation_Manager>() : nullptr;
}

void Mediation_Manager::Register() {
    RegisterType<Mediation_Manager>("Mediation_Manager")
        .Field("LevelNameDay", &Mediation_Manager::LevelNameDay)
        .Field("garageName", &Mediation_Manager::garageName)
        .Op("ShowBanner", &Mediation_Manager::ShowBanner)
        .Op("HideBanner", &Mediation_Manager::HideBanner)
        .Op("RequestRewardedVideo", &Mediation_Manager::RequestRewardedVideo)
        .Op("ShowInterstitial", &Mediation_Manager::ShowInterstitial)
        .Op("OnInterstitialClosed", &Mediation_Manager::OnInterstitialClosed)
        .Op("OnInitialized", &Mediation_Manager::OnInitialized);
}

}  // namespace furrow
