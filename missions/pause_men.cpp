/*
 * Runs the pause menu through the time scale: opening it sets the scale to 0, and closing it sets
 * it back to 1 unless the level has ended. Pause is refused until the start guard has run out, and
 * again once the level has ended or a scene change was chosen. Retry and Exit follow one path:
 * claim the level's single scene change, store the post-ad action, show the loading screen, then
 * wait in a routine before handing over to the interstitial, with a scene load as the fallback.
 */
#include "missions/pause_men.h"

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/time.h"
#include "missions/parking_manager.h"
#include "shell/mediation_manager.h"

namespace furrow {
void PauseMen::FindAds() {
    // Searches only while the reference is empty, so an object set in the scene data takes
    // precedence over the tagged one.
    if (!AdMPause.Get()) AdMPause = Ref<SceneObject>(Engine::Current().FindWithTag("Ads"));
}

void PauseMen::OnCreate() {
    FindAds();
}

void PauseMen::OnStart() {
    StartRoutine(StartGuard());
}

Routine PauseMen::StartGuard() {
    // A scale of 0 may still be set from before this level, so it is reset before the wait below.
    Time::SetScale(1);
    FindAds();
    co_await Seconds(fadeTime);
    started = true;
}

void PauseMen::OnFrame() {
    // Escape toggles: it opens the menu, and closes it again as Resume would.
    if (Input::GetKeyDown(Key::Escape)) {
        SceneObject* menu = PauseMenu.Get();
        // Once the level has ended, Escape goes to Pause, which refuses, so an open menu stays as
        // it is.
        if (menu && menu->IsActiveInHierarchy() && !LevelEnded())
            Resume();
        else
            Pause();
    }
    FindAds();
}

bool PauseMen::LevelEnded() const {
    ParkingManager* m = ParkingManager::Find();
    // leaving_ covers a level without a manager; with one, HasEnded also turns true when a scene
    // change is chosen.
    return leaving_ || (m && m->HasEnded());
}

void PauseMen::Pause() {
    if (!started || LevelEnded()) return;
    if (SceneObject* menu = PauseMenu.Get()) menu->SetActive(true);
    if (Mediation_Manager* m = Mediation_Manager::Of(AdMPause.Get())) m->ShowBanner();
    Time::SetScale(0);
}

void PauseMen::Resume() {
    if (SceneObject* menu = PauseMenu.Get()) menu->SetActive(false);
    // A level that ended while the menu was open stays frozen under its panel.
    if (!LevelEnded()) Time::SetScale(1);
    if (Mediation_Manager* m = Mediation_Manager::Of(AdMPause.Get())) m->HideBanner();
}

void PauseMen::Retry() {
    // Only the first choice passes, so a second press, or Exit after Retry, cannot replace the
    // stored action or start another routine.
    if (!ChooseSceneChange(ParkingManager::Find(), leaving_)) return;
    if (SceneObject* menu = PauseMenu.Get()) menu->SetActive(false);
    Time::SetScale(1);
    if (Mediation_Manager* m = Mediation_Manager::Of(AdMPause.Get())) m->HideBanner();
    if (SceneObject* loading = LoadingScreen.Get()) loading->SetActive(true);
    SetPostAdAction(Store(), PostAdAction::RetryFromPause);
    Store().Flush();
    StartRoutine(waitloading());
}

Routine PauseMen::waitloading() {
    co_await Seconds(0.5f);
    HandOverToInterstitial(AdMPause.Get(), true, [] {
        Engine::Current().LoadScene(Engine::Current().ActiveSceneName());
        Log::Info("Ad not loaded");
    });
}

void PauseMen::Exit() {
    if (!ChooseSceneChange(ParkingManager::Find(), leaving_)) return;
    SetPostAdAction(Store(), PostAdAction::ExitToGarage);
    Time::SetScale(1);
    if (SceneObject* loading = LoadingScreen.Get()) loading->SetActive(true);
    if (Mediation_Manager* m = Mediation_Manager::Of(AdMPause.Get())) m->HideBanner();
    StartRoutine(ExitInterstitial());
}

Routine PauseMen::ExitInterstitial() {
    co_await Seconds(0.5f);
    // The fallback reads garageName through this, so the script must still exist when it is
    // called.
    HandOverToInterstitial(AdMPause.Get(), true, [this] {
        Engine::Current().LoadScene(garageName);
        Log::Info("Ad not loaded");
    });
}

void PauseMen::SetTrue(SceneObject* target) {
    if (target) target->SetActive(true);
}

void PauseMen::SetFalse(SceneObject* target) {
    if (target) target->SetActive(false);
}

void PauseMen::Register() {
    RegisterType<PauseMen>("PauseMen")
        .Field("PauseMenu", &PauseMen::PauseMenu)
        .Field("LoadingScreen", &PauseMen::LoadingScreen)
        .Field("AdMPause", &PauseMen::AdMPause)
        .Field("garageName", &PauseMen::garageName)
        .Field("fadeTime", &PauseMen::fadeTime)
        .Op("Pause", &PauseMen::Pause)
        .Op("Resume", &PauseMen::Resume)
        .Op("Retry", &PauseMen::Retry)
        .Op("Exit", &PauseMen::Exit)
        .Op("SetTrue", &PauseMen::SetTrue)
        .Op("SetFalse", &PauseMen::SetFalse);
}

}  // namespace furrow
