/*
 * Fills the store with starting values on the first run, then applies the stored resolution and
 * settings on every creation, so both steps can rely on those values being there. After that it
 * handles keys and flushes the store each frame, which also carries out writes that other handlers
 * made without a flush of their own. The resolution helpers stand apart from the class and work
 * from the store alone. The Loading object links two paths: LoadLevel switches it on, and Back
 * does nothing while it is visible.
 */
#include "shell/main_utility.h"

#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/screen.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "shell/settings.h"

namespace furrow {

float ResolutionFactor(int step) {
    constexpr float kFactors[] = {0.3f, 0.5f, 0.7f, 1.0f};
    // The range test guards the array; 0 is no real factor and tells the caller to leave the
    // resolution alone.
    return step >= 0 && step <= 3 ? kFactors[step] : 0;
}

void ApplyStoredResolution() {
    Prefs& prefs = Store();
    int step = prefs.GetInt(keys::kResQuality);
    int width = prefs.GetInt(keys::kOriginalX);
    int height = prefs.GetInt(keys::kOriginalY);
    float factor = ResolutionFactor(step);
    if (factor <= 0) return;
    // Step 3 takes the stored size as it is, with no trip through float. Lower steps cut off the
    // fraction: 1920 × 1080 at step 1 gives 960 × 540.
    int w = step == 3 ? width : static_cast<int>(static_cast<float>(width) * factor);
    int h = step == 3 ? height : static_cast<int>(static_cast<float>(height) * factor);
    if (w < 1 || h < 1) return;
    Screen::SetResolution(w, h, RequestedFullScreen());
}

bool RequestedFullScreen() {
    int stored = Store().GetInt(keys::kFullScreen, -1);
    // The default -1 means that no choice is stored, so the current mode is kept; of the stored
    // values, 3 means full screen and any other means windowed.
    return stored == -1 ? Screen::FullScreen() : stored == 3;
}

void MainUtility::OnCreate() {
    Prefs& prefs = Store();
    // The marker is set inside this block, so later runs skip it and keep the player's progress
    // and settings.
    if (prefs.GetInt(keys::kFirstRun) != 3) {
        // The native size has to be read before ApplyStoredResolution below changes the screen;
        // later steps are shares of this size, so they do not shrink it further each time.
        prefs.SetInt(keys::kOriginalX, Screen::Width());
        prefs.SetInt(keys::kOriginalY, Screen::Height());
        prefs.SetInt(keys::kResQuality, FirstRunResolutionStep(Screen::Width(), Screen::Height()));
        prefs.SetInt(keys::kQuality, FirstRunQuality());
        prefs.SetFloat(keys::kAccelSensibility, 10.0f);
        prefs.SetInt(keys::kFirstRun, 3);
        prefs.SetInt(keys::kCarLevelNum, 1);
        prefs.SetInt(keys::kBusLevelNum, 1);
        // A count of 1 opens level 0 in LevelSelect, so there is something to play from the start.
        prefs.SetInt(keys::kTruckLevelNum, 1);
        prefs.SetInt(keys::TruckColor(0), 0);
        prefs.SetInt(keys::TruckColor(1), 1);
        prefs.SetInt(keys::kAmbientSound, 3);
        prefs.SetInt(keys::kSea, 3);
        prefs.SetInt(keys::kCar0, 3);
        prefs.SetInt(keys::kBus0, 3);
        prefs.SetInt(keys::Truck(0), 3);
        prefs.SetInt(keys::kCoins, startingScore);
        prefs.SetInt(keys::kLevelXP, 1);
        // Sets item 0 of five accessory kinds for each n from 0 to 9, 50 entries in all.
        for (int n = 0; n <= 9; ++n) {
            prefs.SetInt(keys::AccessoryBought(n, keys::kRing, 0), 3);
            prefs.SetInt(keys::AccessoryBought(n, keys::kExhaust, 0), 3);
            prefs.SetInt(keys::AccessoryBought(n, keys::kGuard, 0), 3);
            prefs.SetInt(keys::AccessoryBought(n, keys::kHorn, 0), 3);
            prefs.SetInt(keys::AccessoryBought(n, keys::kRoof, 0), 3);
        }
    }
    ApplyStoredResolution();
    ApplyStoredSettings();
    prefs.Flush();
}

void MainUtility::OnFrame() {
    if (Input::GetKeyDown(Key::Escape)) Back();
    // The developer keys change or wipe saved progress; a stray key press must not.
    if (Application::IsDeveloperMode()) {
        if (Input::GetKeyDown(Key::H)) {
            // This removes the first-run marker too, so the next OnCreate writes the starting
            // values again.
            Store().DeleteAll();
            Log::Info("All saved data has been deleted.");
        }
        if (Input::GetKeyDown(Key::E)) Store().AddInt(keys::kCoins, 14000);
    }
    Store().Flush();
}

void MainUtility::LoadLevel(std::string name) {
    // Switched on before the load is requested, so that Back is blocked from this point on.
    if (SceneObject* loading = Loading.Get()) loading->SetActive(true);
    Engine::Current().LoadSceneAsync(name);
}

void MainUtility::Exit() {
    // Quitting may leave no further frame to do the usual flush.
    Store().Flush();
    Application::Quit();
}

void MainUtility::SetTrue(SceneObject* target) {
    if (target) target->SetActive(true);
}

void MainUtility::SetFalse(SceneObject* target) {
    if (target) target->SetActive(false);
}

void MainUtility::Back() {
    // Once a level is loading there is nothing to go back to.
    if (SceneObject* loading = Loading.Get(); loading && loading->IsActiveInHierarchy()) return;
    SceneObject* quit = exitMenu.Get();
    // The quit panel is tested before the back buttons, so a second Escape closes it instead of
    // pressing a button behind it.
    if (quit && quit->IsActiveInHierarchy()) {
        quit->SetActive(false);
        return;
    }
    for (const Ref<Button>& back : backButtons) {
        if (Button* b = back.Get(); b && b->IsUsable()) {
            // One key press clicks one button; the order of the list decides which when several
            // are usable.
            b->Click();
            return;
        }
    }
    if (quit) quit->SetActive(true);
}

void MainUtility::ToggleObject(SceneObject* target) {
    // Flips the object's own flag, so an object under an inactive parent changes state without
    // becoming visible.
    if (target) target->SetActive(!target->IsActiveSelf());
}

void MainUtility::OpenURL(std::string val) {
    Application::OpenURL(val);
}

void MainUtility::LoadSubmitPage() {
    Store().SetInt(keys::kStartMenu, 0);
    Store().Flush();
}

void MainUtility::Register() {
    RegisterType<MainUtility>("MainUtility")
        .Field("startingScore", &MainUtility::startingScore)
        .Field("exitMenu", &MainUtility::exitMenu)
        .Field("Loading", &MainUtility::Loading)
        .Field("backButtons", &MainUtility::backButtons)
        .Op("LoadLevel", &MainUtility::LoadLevel)
        .Op("Exit", &MainUtility::Exit)
        .Op("SetTrue", &MainUtility::SetTrue)
        .Op("SetFalse", &MainUtility::SetFalse)
        .Op("ToggleObject", &MainUtility::ToggleObject)
        .Op("Back", &MainUtility::Back)
        .Op("OpenURL", &MainUtility::OpenURL)
        .Op("LoadSubmitPage", &MainUtility::LoadSubmitPage);
}

}  // namespace furrow
