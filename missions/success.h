// Success: the success panel's buttons — Continue (code 2), Retry (code 3) and Exit (code 5) —
// each behind an interstitial, with a waiting panel and a reload 10 s later when none is ready.
#pragma once
#include <string>

#include "core/routine.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class ParkingManager;

class Success : public Script {
public:
    Ref<ParkingManager> manager;
    std::string garageName = "Garage";
    Ref<SceneObject> LoadingScreen;
    Ref<SceneObject> AdsMSucess;
    Ref<SceneObject> Timermen;

    void OnStart() override;
    void OnFrame() override;

    void Continue();
    void Retry();
    void Exit();
    void TractorParked() {}
    void BannerShownfalse() {}
    // Continue, Retry or Exit was chosen: the panel is on its way out.
    bool IsLeaving() const { return leaving_; }
    static void Register();

private:
    Routine Begin();
    Routine waitloading();
    Routine Feedback();
    Routine ExitInterstitial();
    ParkingManager* Manager();
    bool leaving_ = false;
};

}  // namespace furrow
