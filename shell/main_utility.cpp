#include "shell/main_utility.h"

#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/screen.h"
#include "core/store.h"

namespace furrow {

void ApplyStoredResolution() {
    Prefs& prefs = Store();
    int step = prefs.GetInt("ResQuality");
    int width = prefs.GetInt("OriginalX");
    int height = prefs.GetInt("OriginalY");
    float factor;
    switch (step) {
        case 0: factor = 0.3f; break;
        case 1: factor = 0.5f; break;
        case 2: factor = 0.7f; break;
        case 3: factor = 1.0f; break;
        default: return;
    }
    int w = step == 3 ? width : static_cast<int>(static_cast<float>(width) * factor);
    int h = step == 3 ? height : static_cast<int>(static_cast<float>(height) * factor);
    if (w < 1 || h < 1) return;
    Screen::SetResolution(w, h, true);
}

void MainUtility::OnCreate() {
    Prefs& prefs = Store();
    if (prefs.GetInt("FirstRun") != 3) {
        prefs.SetInt("OriginalX", Screen::Width());
        prefs.SetInt("OriginalY", Screen::Height());
        prefs.SetInt("ResQuality", 3);
        prefs.SetInt("Quality", 3);
        prefs.SetFloat("accelSensibility", 10.0f);
        prefs.SetInt("FirstRun", 3);
        prefs.SetInt("CarLevelNum", 1);
        prefs.SetInt("BusLevelNum", 1);
        prefs.SetInt("TruckLevelNum", 1);
        prefs.SetInt("TruckColor0", 0);
        prefs.SetInt("TruckColor1", 1);
        prefs.SetInt("AmbientSound", 3);
        prefs.SetInt("Sea", 3);
        prefs.SetInt("Car0", 3);
        prefs.SetInt("Bus0", 3);
        prefs.SetInt("Truck0", 3);
        prefs.SetInt("Coins", startingScore);
        prefs.SetInt("LevelXP", 1);
        for (int n = 0; n <= 9; ++n) {
            std::string v = std::to_string(n);
            prefs.SetInt(v + "Ring0", 3);
            prefs.SetInt(v + "Exhaust0", 3);
            prefs.SetInt(v + "Guard0", 3);
            prefs.SetInt(v + "Horn0", 3);
            prefs.SetInt(v + "Roof0", 3);
        }
    }
    ApplyStoredResolution();
    prefs.Flush();
}

void MainUtility::OnFrame() {
    if (Input::GetKeyDown(Key::Escape)) ToggleObject(exitMenu.Get());
    // The developer keys change or wipe saved progress; a stray key press must not.
    if (Application::IsDeveloperMode()) {
        if (Input::GetKeyDown(Key::H)) {
            Store().DeleteAll();
            Log::Info("All saved data has been deleted.");
        }
        if (Input::GetKeyDown(Key::E)) Store().AddInt("Coins", 14000);
    }
    Store().Flush();
}

void MainUtility::LoadLevel(std::string name) {
    if (SceneObject* loading = Loading.Get()) loading->SetActive(true);
    Engine::Current().LoadSceneAsync(name);
}

void MainUtility::Exit() { Application::Quit(); }

void MainUtility::SetTrue(SceneObject* target) {
    if (target) target->SetActive(true);
}

void MainUtility::SetFalse(SceneObject* target) {
    if (target) target->SetActive(false);
}

void MainUtility::ToggleObject(SceneObject* target) {
    if (target) target->SetActive(!target->IsActiveSelf());
}

void MainUtility::OpenURL(std::string val) { Application::OpenURL(val); }

void MainUtility::LoadSubmitPage() {
    Store().SetInt("StartMenu", 0);
    Store().Flush();
}

void MainUtility::Register() {
    RegisterType<MainUtility>("MainUtility")
        .Field("startingScore", &MainUtility::startingScore)
        .Field("exitMenu", &MainUtility::exitMenu)
        .Field("Loading", &MainUtility::Loading)
        .Op("LoadLevel", &MainUtility::LoadLevel)
        .Op("Exit", &MainUtility::Exit)
        .Op("SetTrue", &MainUtility::SetTrue)
        .Op("SetFalse", &MainUtility::SetFalse)
        .Op("ToggleObject", &MainUtility::ToggleObject)
        .Op("OpenURL", &MainUtility::OpenURL)
        .Op("LoadSubmitPage", &MainUtility::LoadSubmitPage);
}

}  // namespace furrow
