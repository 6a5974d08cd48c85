/*
 * Carries the success panel's choices through to the next scene. Each button first claims the
 * level's single scene change, then stores what should follow the ad, and starts a routine that
 * waits briefly and hands over to the interstitial. Continue and Retry share one routine, so they
 * differ only in the level id and action stored beforehand. When no ad is ready, they show the
 * waiting panel and reload the active scene, while Exit loads the garage.
 */
#include "missions/success.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/time.h"
#include "missions/parking_manager.h"
#include "shell/mediation_manager.h"

namespace furrow {
void Success::OnStart() {
    StartRoutine(Begin());
}

Routine Success::Begin() {
    if (!AdsMSucess.Get()) AdsMSucess = Ref<SceneObject>(Engine::Current().FindWithTag("Ads"));
    co_await EndOfFrame();
    SceneObject* m = Engine::Current().FindWithTag("Manager");
    // Replaces whatever the field held, with null when no tagged object carries a manager;
    // Manager() then searches again at each use.
    manager = Ref<ParkingManager>(m ? m->GetComponent<ParkingManager>() : nullptr);
}

void Success::OnFrame() {
    if (!AdsMSucess.Get()) AdsMSucess = Ref<SceneObject>(Engine::Current().FindWithTag("Ads"));
}

ParkingManager* Success::Manager() {
    if (ParkingManager* m = manager.Get()) return m;
    return ParkingManager::Find();
}

void Success::Continue() {
    ParkingManager* m = Manager();
    if (!ChooseSceneChange(m, leaving_)) return;
    // The level after the one just played; after the last one the list starts again.
    if (m && m->LevelCount() > 0) {
        // Wraps round at the end: of 10 levels, index 4 leads to 5 and index 9 back to 0. Without
        // a known level count, the stored id simply goes up by one.
        Store().SetInt(keys::kTruckLevelID, (m->LevelId() + 1) % m->LevelCount());
    } else {
        Store().AddInt(keys::kTruckLevelID, 1);
    }
    SetPostAdAction(Store(), PostAdAction::NextLevel);
    Store().Flush();
    if (SceneObject* loading = LoadingScreen.Get()) loading->SetActive(true);
    // The ended level may be frozen under its panel, so time runs again before the routine starts
    // its wait.
    Time::SetScale(1);
    StartRoutine(waitloading());
}

void Success::Retry() {
    if (!ChooseSceneChange(Manager(), leaving_)) return;
    SetPostAdAction(Store(), PostAdAction::RetryLevel);
    if (SceneObject* loading = LoadingScreen.Get()) loading->SetActive(true);
    Store().Flush();
    Time::SetScale(1);
    StartRoutine(waitloading());
}

void Success::Exit() {
    if (!ChooseSceneChange(Manager(), leaving_)) return;
    SetPostAdAction(Store(), PostAdAction::ExitToGarage);
    Time::SetScale(1);
    StartRoutine(ExitInterstitial());
}

Routine Success::waitloading() {
    co_await Seconds(0.6f);
    HandOverToInterstitial(AdsMSucess.Get(), false, [this] {
        if (SceneObject* t = Timermen.Get()) t->SetActive(true);
        Log::Info("Timermen set active.");
        StartRoutine(Feedback());
    });
}

// Reloads the active scene under its own name; the level id was already stored by Continue, and
// Retry leaves it unchanged.
Routine Success::Feedback() {
    co_await Seconds(10.0f);
    Engine::Current().LoadScene(Engine::Current().ActiveSceneName());
}

Routine Success::ExitInterstitial() {
    co_await Seconds(0.5f);
    HandOverToInterstitial(AdsMSucess.Get(), true, [this] {
        Engine::Current().LoadScene(garageName);
        Log::Info("Ad not loaded");
    });
}

void Success::Register() {
    RegisterType<Success>("Success")
        .Field("manager", &Success::manager)
        .Field("garageName", &Success::garageName)
        .Field("LoadingScreen", &Success::LoadingScreen)
        .Field("AdsMSucess", &Success::AdsMSucess)
        .Field("Timermen", &Success::Timermen)
        .Op("Continue", &Success::Continue)
        .Op("Retry", &Success::Retry)
        .Op("Exit", &Success::Exit)
        .Op("TractorParked", &Success::TractorParked)
        .Op("BannerShownfalse", &Success::BannerShownfalse);
}

}  // namespace furrow
