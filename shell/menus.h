// The splash screen and the small menu handlers of the garage.
#pragma once
#include <string>

#include "core/animator.h"
#include "core/routine.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

// Shows and hides the banner, waits 5 s of game time, then loads Garagename.
class Splashloader : public Script {
public:
    std::string Garagename = "GarageName";
    Ref<SceneObject> AdsM;
    // Optional bar (a filled Image): the garage is built in the background during the wait,
    // and the bar shows the wait's share of what is built, so it never runs ahead of the load.
    Ref<Image> ProgressBar;

    void OnStart() override;
    static void Register();

private:
    Routine LoadGarage();
};

class MainMenu : public Script {
public:
    Ref<SceneObject> Loading;

    void LoadLevel(std::string name);
    void Exit();
    static void Register();
};

// The store page of the game. The address is a setting of the object.
class Rateus : public Script {
public:
    std::string storeUrl = "https://furrow.example/store";

    void Rate();
    static void Register();
};

class youtube : public Script {
public:
    std::string channelUrl = "https://furrow.example/videos";
    std::string profileUrl = "https://furrow.example/photos";

    void subscribe();
    void instagram();
    static void Register();
};

// Lets the popup on this object animate while the time scale is 0.
class PopupAnimatorManager : public Script {
public:
    void OnCreate() override;
    static void Register();

private:
    Ref<Animator> popupAnimator;
};

// Switches its object off in any scene whose name contains "Garage".
class MenuCamera : public Script {
public:
    void OnStart() override;
    static void Register();
};

}  // namespace furrow
