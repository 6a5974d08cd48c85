#include "shell/menus.h"

#include "core/engine.h"
#include "core/screen.h"
#include "shell/mediation_manager.h"

namespace furrow {

void Splashloader::OnStart() {
    AdsM = Ref<SceneObject>(Engine::Current().FindWithTag("Ads"));
    if (Mediation_Manager* manager = Mediation_Manager::Of(AdsM.Get())) {
        manager->ShowBanner();
        manager->HideBanner();
    }
    StartRoutine(LoadGarage());
}

Routine Splashloader::LoadGarage() {
    co_await Seconds(5.0f);
    Engine::Current().LoadScene(Garagename);
}

void Splashloader::Register() {
    RegisterType<Splashloader>("Splashloader")
        .Field("Garagename", &Splashloader::Garagename)
        .Field("AdsM", &Splashloader::AdsM);
}

void MainMenu::LoadLevel(std::string name) {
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
    popupAnimator = Ref<Animator>(GetComponent<Animator>());
    if (Animator* a = popupAnimator.Get()) a->updateMode = AnimatorUpdateMode::UnscaledTime;
}

void PopupAnimatorManager::Register() {
    RegisterType<PopupAnimatorManager>("PopupAnimatorManager");
}

void MenuCamera::OnStart() {
    if (Engine::Current().ActiveSceneName().find("Garage") != std::string::npos)
        Object().SetActive(false);
}

void MenuCamera::Register() {
    RegisterType<MenuCamera>("MenuCamera");
}

}  // namespace furrow
