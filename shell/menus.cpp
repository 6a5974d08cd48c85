/*
 * Runs the splash screen and a handful of independent menu scripts. The splash applies the stored
 * settings, touches the banner and starts a routine that builds the garage in the background while
 * a fixed wait runs. The routine resumes once a frame, moves the bar and finally lets the built
 * scene in or requests it directly. The other scripts share no state: they start scene loads, open
 * addresses, set an animator's time mode or hide a camera object.
 */
#include "shell/menus.h"

#include <algorithm>

#include "core/engine.h"
#include "core/screen.h"
#include "core/time.h"
#include "shell/mediation_manager.h"
#include "shell/settings.h"

namespace furrow {

void Splashloader::OnStart() {
    ApplyStoredSettings();
    AdsM = Ref<SceneObject>(Engine::Current().FindWithTag("Ads"));
    // The Ads object may be missing or lack the component; the banner calls are then skipped and
    // the garage still loads.
    if (Mediation_Manager* manager = Mediation_Manager::Of(AdsM.Get())) {
        manager->ShowBanner();
        manager->HideBanner();
    }
    StartRoutine(LoadGarage());
}

Routine Splashloader::LoadGarage() {
    constexpr float kWait = 5.0f;
    Engine& engine = Engine::Current();
    // Built during the wait but held back, so the garage still arrives at the end of it.
    // A load someone else started first is left alone; the end of the wait then requests the
    // garage plainly.
    if (!engine.CurrentAsyncLoad() && engine.LoadSceneAsync(Garagename))
        engine.CurrentAsyncLoad()->allowActivation = false;
    float start = Time::GameTime();
    for (;;) {
        // Read again on every pass, because the current load can change or end between frames.
        AsyncLoad* load = engine.CurrentAsyncLoad();
        // Ownership goes by scene name, so a garage load started elsewhere also counts and is
        // released at the end.
        bool ours = load && load->SceneName() == Garagename;
        float waited = std::min(1.0f, (Time::GameTime() - start) / kWait);
        // A built scene waits at 0.9; a load that is not ours shows the wait alone.
        float built = ours ? std::min(1.0f, load->Progress() / 0.9f) : 1.0f;
        // The slower of the two shares sets the bar: after 2 s the wait is at 0.4, and a load
        // progress of 0.18 counts as 0.2, so the bar shows 0.2.
        if (Image* bar = ProgressBar.Get()) bar->fillAmount = std::min(waited, built);
        // Only the wait ends the loop. A garage not yet fully built is still released here and
        // appears when its load completes.
        if (waited >= 1) {
            if (ours)
                load->allowActivation = true;
            else
                engine.LoadScene(Garagename);
            co_return;
        }
        co_await NextFrame();
    }
}

void Splashloader::Register() {
    RegisterType<Splashloader>("Splashloader")
        .Field("Garagename", &Splashloader::Garagename)
        .Field("AdsM", &Splashloader::AdsM)
        .Field("ProgressBar", &Splashloader::ProgressBar);
}

void MainMenu::LoadLevel(std::string name) {
    // Switched on before the scene request so that the loading picture is already up when the
    // change begins.
    if (SceneObject* loading = Loading.Get()) loading->SetActive(true);
    Engine::Current().LoadScene(name);
}

void MainMenu::Exit() {
    Application::Quit();
}

void MainMenu::Register() {
    RegisterType<MainMenu>("MainMenu")
        .Field("Loading", &MainMenu::Loading)
        .Op("LoadLevel", &MainMenu::LoadLevel)
        .Op("Exit", &MainMenu::Exit);
}

void Rateus::Rate() {
    Application::OpenURL(storeUrl);
}

void Rateus::Register() {
    RegisterType<Rateus>("Rateus").Field("storeUrl", &Rateus::storeUrl).Op("Rate", &Rateus::Rate);
}

void youtube::subscribe() {
    Application::OpenURL(channelUrl);
}
void youtube::instagram() {
    Application::OpenURL(profileUrl);
}

void youtube::Register() {
    RegisterType<youtube>("youtube")
        .Field("channelUrl", &youtube::channelUrl)
        .Field("profileUrl", &youtube::profileUrl)
        .Op("subscribe", &youtube::subscribe)
        .Op("instagram", &youtube::instagram);
}

void PopupAnimatorManager::OnCreate() {
    // The animator is looked up on this same object; without one the script does nothing.
    popupAnimator = Ref<Animator>(GetComponent<Animator>());
    if (Animator* a = popupAnimator.Get()) a->updateMode = AnimatorUpdateMode::UnscaledTime;
}

void PopupAnimatorManager::Register() {
    RegisterType<PopupAnimatorManager>("PopupAnimatorManager");
}

void MenuCamera::OnStart() {
    // The match is case-sensitive and finds the word anywhere in the name: \"Garage\" and
    // \"OldGarage\" switch the object off, \"MainLevel\" does not.
    if (Engine::Current().ActiveSceneName().find("Garage") != std::string::npos)
        Object().SetActive(false);
}

void MenuCamera::Register() {
    RegisterType<MenuCamera>("MenuCamera");
}

}  // namespace furrow
