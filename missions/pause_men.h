// PauseMen: the level's pause menu. Forces time scale 1 when the level starts, refuses to pause
// for fadeTime seconds, and offers Resume, Retry (code 4) and Exit (code 5) behind an
// interstitial, with a fallback load when none is ready.
#pragma once
#include <string>

#include "core/routine.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class PauseMen : public Script {
public:
    Ref<SceneObject> PauseMenu;
    Ref<SceneObject> LoadingScreen;
    Ref<SceneObject> AdMPause;
    std::string garageName = "Garage";
    float fadeTime = 3;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    void Pause();
    void Resume();
    void Retry();
    void Exit();
    void SetTrue(SceneObject* target);
    void SetFalse(SceneObject* target);

    bool CanPause() const { return started; }
    static void Register();

private:
    void FindAds();
    Routine StartGuard();
    Routine waitloading();
    Routine ExitInterstitial();
    // The level has ended or a scene change was chosen: no pausing, and no un-freezing.
    bool LevelEnded() const;
    bool started = false;
    bool leaving_ = false;
};

}  // namespace furrow
