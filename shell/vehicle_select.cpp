/*
 * Runs the vehicle chooser and sets up the chosen vehicle in a level. VehicleSelect shows one
 * vehicle at a time under `point` and stores its index while browsing; SelectCar then locks the
 * choice and starts the level by way of the ad hand-over. In the level, VehicleLoader creates the
 * vehicle from that stored index, and UpgradeLoader replaces the controller's figures with the
 * stored upgrade steps. The store is the only link between chooser and level, so the index has to
 * be written before the scene changes.
 */
#include "shell/vehicle_select.h"

#include <algorithm>

#include "core/engine.h"
#include "core/log.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engine/physics/rigid_body.h"
#include "packages/vehicle/vehicle.h"
#include "packages/vehicle/vehicle_controller_2017.h"
#include "shell/level_loading.h"
#include "shell/mediation_manager.h"

namespace furrow {
bool VehicleSelect::IsSelectable() const {
    return Store().GetInt(keys::Truck(ID)) == 3;
}

void VehicleSelect::OnStart() {
    // Runs at every start, so trucks 0 to 4 are always selectable here; a longer list would need
    // its further keys set elsewhere.
    for (int n = 0; n <= 4; ++n) Store().SetInt(keys::Truck(n), 3);
    // Show indexes `vehicles` with ID unchecked, so the stored number first goes through
    // VehicleIndexFor with the list's size.
    ID = VehicleIndexFor(Store().GetInt(keys::kTruckID), static_cast<int>(vehicles.size()));
    Show();
    UpdateButtons();
    AdsM = Ref<SceneObject>(Engine::Current().FindWithTag("Ads"));
    if (Mediation_Manager* m = Mediation_Manager::Of(AdsM.Get())) m->ShowBanner();
    Store().Flush();
}

void VehicleSelect::Show() {
    SceneObject* spot = point.Get();
    // The empty test has to come before the list is indexed.
    if (!spot || vehicles.empty() || !vehicles[ID]) return;
    Transform& t = spot->GetTransform();
    SceneObject* shown =
        Engine::Current().Instantiate(*vehicles[ID].Get(), t.Position(), t.Rotation());
    if (!shown) return;
    // Being a child of the spot is what lets Browse find the vehicle and remove it later.
    shown->GetTransform().SetParent(&t, true);
    // On display the tractor stands where it is shown: no physics moves it and no key drives it.
    if (auto* body = shown->GetComponent<RigidBody>()) body->SetKinematic(true);
    if (auto* drive = shown->GetComponent<vehicle::Vehicle>()) drive->canControl = false;
}

// Stops at either end of the list instead of wrapping round. The index is stored on every step, so
// the vehicle last shown is remembered even when the player leaves without selecting it.
void VehicleSelect::Browse(int step) {
    if (chosen_) return;
    int count = static_cast<int>(vehicles.size());
    if (step > 0 && ID < count - 1) ++ID;
    if (step < 0 && ID > 0) --ID;
    Store().SetInt(keys::kTruckID, ID);
    Engine& engine = Engine::Current();
    engine.Destroy(engine.FindWithTag("Player"));
    // Every child, not only the first: destruction waits for the end of the frame, so after a
    // second press in the same frame the first child is still the old vehicle and the one made
    // by the first press would stay beside the new one.
    if (SceneObject* spot = point.Get()) {
        for (Transform* child : spot->GetTransform().Children()) engine.Destroy(&child->Object());
    }
    ID = VehicleIndexFor(Store().GetInt(keys::kTruckID), count);
    Show();
    UpdateButtons();
    Store().Flush();
}

void VehicleSelect::NextCar() {
    Browse(+1);
}
void VehicleSelect::PrevCar() {
    Browse(-1);
}

void VehicleSelect::UpdateButtons() {
    int count = static_cast<int>(vehicles.size());
    // With five vehicles, next goes dead at ID 4 and previous at ID 0; with an empty list next is
    // dead too, since the limit is then -1.
    if (Button* next = nextButton.Get()) next->interactable = ID < count - 1;
    if (Button* prev = prevButton.Get()) prev->interactable = ID > 0;
}

void VehicleSelect::SelectCar() {
    if (!chosen_ && IsSelectable()) {
        // Nothing below sets this back: from here on browsing, a second select and the customise
        // menu are ignored while the level is on its way.
        chosen_ = true;
        Store().SetInt(keys::kTruckID, ID);
        SetPostAdAction(Store(), PostAdAction::StartLevel);
        if (Mediation_Manager* m = Mediation_Manager::Of(AdsM.Get())) m->HideBanner();
        if (SceneObject* loading = Loading.Get()) loading->SetActive(true);
        StartRoutine(LoadAfterAd());
    }
    Store().Flush();
}

Routine VehicleSelect::LoadAfterAd() {
    co_await Seconds(0.5f);
    // The callback loads the level itself and is the way on without an ad, as its log line says.
    // It captures `this`, so this component must still exist when it runs.
    HandOverToInterstitial(AdsM.Get(), true, [this] {
        Engine::Current().LoadScene(levelName);
        Log::Info("Ad not loaded");
    });
}

void VehicleSelect::HideForCustomize(SceneObject* panel) {
    // Only a panel that was switched on is remembered, so closing the menu does not open one that
    // was already off. A second call for the same panel stops here as well and adds no duplicate.
    if (!panel || !panel->IsActiveSelf()) return;
    panel->SetActive(false);
    customizeReturn_.emplace_back(panel);
}

void VehicleSelect::OpenCustomizeMenu() {
    if (!chosen_ && IsSelectable()) {
        HideForCustomize(mainMenu.Get());
        if (SceneObject* o = customizeMenu.Get()) o->SetActive(true);
        if (SceneObject* o = selectButtons.Get()) o->SetActive(false);
    }
    Store().Flush();
}

// Hides the panel the caller passes and leaves opening the customise side to the caller; the
// banner goes even when the vehicle is not selectable.
void VehicleSelect::GoToCustomize(SceneObject* target) {
    if (chosen_) return;
    if (IsSelectable()) HideForCustomize(target);
    if (Mediation_Manager* m = Mediation_Manager::Of(AdsM.Get())) m->HideBanner();
    Store().Flush();
}

void VehicleSelect::CloseCustomizeMenu() {
    if (chosen_) return;
    if (SceneObject* o = customizeMenu.Get()) o->SetActive(false);
    if (SceneObject* o = selectButtons.Get()) o->SetActive(true);
    // Becomes true only for a panel that still exists, so a list of destroyed panels counts as
    // nothing restored.
    bool restored = false;
    for (const Ref<SceneObject>& panel : customizeReturn_) {
        if (SceneObject* o = panel.Get()) {
            o->SetActive(true);
            restored = true;
        }
    }
    // Emptied so that a later close does not reopen panels from an earlier visit.
    customizeReturn_.clear();
    // Nothing was hidden on the way in (a second Back, or a binding that hid no panel): unless
    // the chooser is on screen, the main panel is the way on.
    SceneObject* buttons = selectButtons.Get();
    // Asks for the hierarchy state because the buttons were just switched on themselves: under a
    // hidden parent they would still not be on screen.
    if (!restored && !(buttons && buttons->IsActiveInHierarchy())) {
        if (SceneObject* o = mainMenu.Get()) o->SetActive(true);
    }
    if (Mediation_Manager* m = Mediation_Manager::Of(AdsM.Get())) m->ShowBanner();
    Store().Flush();
}

void VehicleSelect::Register() {
    RegisterType<VehicleSelect>("VehicleSelect")
        .Field("prevButton", &VehicleSelect::prevButton)
        .Field("nextButton", &VehicleSelect::nextButton)
        .Field("vehicles", &VehicleSelect::vehicles)
        .Field("AdsM", &VehicleSelect::AdsM)
        .Field("point", &VehicleSelect::point)
        .Field("ID", &VehicleSelect::ID)
        .Field("Loading", &VehicleSelect::Loading)
        .Field("levelName", &VehicleSelect::levelName)
        .Field("mainMenu", &VehicleSelect::mainMenu)
        .Field("customizeMenu", &VehicleSelect::customizeMenu)
        .Field("selectButtons", &VehicleSelect::selectButtons)
        .Op("NextCar", &VehicleSelect::NextCar)
        .Op("PrevCar", &VehicleSelect::PrevCar)
        .Op("SelectCar", &VehicleSelect::SelectCar)
        .Op("OpenCustomizeMenu", &VehicleSelect::OpenCustomizeMenu)
        .Op("GoToCustomize", &VehicleSelect::GoToCustomize)
        .Op("CloseCustomizeMenu", &VehicleSelect::CloseCustomizeMenu);
}

void VehicleLoader::OnCreate() {
    Engine& engine = Engine::Current();
    // A vehicle tagged Player that is already in the scene is kept, and none is created beside it.
    if (!engine.FindWithTag("Player") && !Vehicle.empty()) {
        int index =
            VehicleIndexFor(Store().GetInt(keys::kTruckID), static_cast<int>(Vehicle.size()));
        if (Template* t = Vehicle[index].Get()) {
            engine.Instantiate(*t, GetTransform().Position(), GetTransform().Rotation());
        }
    }
    Store().Flush();
}

void VehicleLoader::Register() {
    RegisterType<VehicleLoader>("VehicleLoader").Field("Vehicle", &VehicleLoader::Vehicle);
}

void UpgradeLoader::OnStart() {
    const std::string& scene = Engine::Current().ActiveSceneName();
    // Scenes with either word in their name, matched with this capitalisation, keep the vehicle's
    // own figures.
    if (scene.find("Garage") != std::string::npos || scene.find("Menu") != std::string::npos)
        return;
    truck = Ref<vehicle::VehicleController2017>(GetComponent<vehicle::VehicleController2017>());
    if (vehicle::VehicleController2017* c = truck.Get()) {
        // A stored step past the end of its table (or below 0) uses the nearest step there is.
        auto step = [](const std::vector<float>& table, const char* kind, float current) {
            // An empty table keeps the controller's present value. It must be tested first: with
            // size 0 the clamp below would get an upper bound of -1, under its lower bound.
            if (table.empty()) return current;
            int s = Store().GetInt(keys::UpgradeStep(kind, Store().GetInt(keys::kTruckID)));
            // With four entries, a stored step of 7 uses entry 3 and a step of -1 uses entry 0.
            return table[static_cast<size_t>(std::clamp(s, 0, static_cast<int>(table.size()) - 1))];
        };
        // Table entries are whole values that replace the controller's own, not amounts added to
        // them, so running this again gives the same result.
        c->enginePower = step(enginePower, keys::kEngine, c->enginePower);
        c->maxSpeed = step(maxSpeed, keys::kSpeed, c->maxSpeed);
        c->brakePower = step(brakeUpgrade, keys::kBrake, c->brakePower);
    } else {
        Log::Warning("UpgradeLoader on \"" + Object().Name() +
                     "\" found no VehicleController2017.");
    }
    Store().Flush();
}

void UpgradeLoader::Register() {
    RegisterType<UpgradeLoader>("UpgradeLoader")
        .Field("enginePower", &UpgradeLoader::enginePower)
        .Field("maxSpeed", &UpgradeLoader::maxSpeed)
        .Field("brakeUpgrade", &UpgradeLoader::brakeUpgrade);
}

}  // namespace furrow
