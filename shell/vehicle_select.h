// The garage's vehicle chooser, the level scene's vehicle spawner, and the upgrade loader.
#pragma once
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/scene_file.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

namespace vehicle {
class VehicleController2017;
}  // namespace vehicle

class VehicleSelect : public Script {
public:
    Ref<Button> prevButton;
    Ref<Button> nextButton;
    std::vector<AssetRef<Template>> vehicles;
    Ref<SceneObject> AdsM;
    Ref<SceneObject> point;
    int32_t ID = 0;
    Ref<SceneObject> Loading;
    std::string levelName = "Day_Scene";
    Ref<SceneObject> mainMenu;
    Ref<SceneObject> customizeMenu;
    Ref<SceneObject> selectButtons;

    void OnStart() override;
    void NextCar();
    void PrevCar();
    void SelectCar();
    void OpenCustomizeMenu();
    void GoToCustomize(SceneObject* target);
    // The customisation panel's way back: the panels its opening switched off come back on, with
    // the browse buttons and the banner.
    void CloseCustomizeMenu();
    bool IsSelectable() const;
    static void Register();

private:
    void Show();
    void Browse(int step);
    void UpdateButtons();
    void HideForCustomize(SceneObject* panel);
    Routine LoadAfterAd();

    // Set by a choice: the level is on its way, so no further press may change or repeat it.
    bool chosen_ = false;
    std::vector<Ref<SceneObject>> customizeReturn_;
};

class VehicleLoader : public Script {
public:
    std::vector<AssetRef<Template>> Vehicle;

    void OnCreate() override;
    static void Register();
};

class UpgradeLoader : public Script {
public:
    std::vector<float> enginePower{1200.0f};
    std::vector<float> maxSpeed{38.0f};
    std::vector<float> brakeUpgrade{3000.0f};

    void OnStart() override;
    static void Register();

private:
    Ref<vehicle::VehicleController2017> truck;
};

}  // namespace furrow
