/*
 * Runs the loading point. LoadingManager's trigger events change only the contact flags on
 * CargoLoading, and OnFrame acts on them: with both set it freezes the vehicle, shows the panel
 * and starts the timed check. Losing either contact cancels the check and releases the vehicle.
 * When the check completes, FinisheD shuts OnFrame off for good, so the check does the final
 * clean-up itself.
 */
#include "missions/cargo_loading.h"

#include "core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "missions/cargo_loaders.h"
#include "missions/parking_manager.h"
#include "missions/stage_flags.h"
#include "packages/vehicle/scene_manager.h"
#include "packages/vehicle/vehicle.h"

namespace furrow {

// ---- CargoLoading

namespace {
// A level that has ended keeps its vehicle as the end left it (a failed one stays stopped).
bool LevelEnded() {
    ParkingManager* m = ParkingManager::Find();
    return m && m->HasEnded();
}
}  // namespace

void CargoLoading::OnFrame() {
    // Once the level has ended, neither the freeze nor the release below runs, so the vehicle
    // stays as it was.
    if (FinisheD || LevelEnded()) return;
    if (tFront && tBack) {
        SetShown(cargoLoading, true);
        PauseVehicle();
        // This branch runs on each frame of contact, so the handle test keeps one check waiting
        // instead of starting another every frame.
        if (!finishCheck_) finishCheck_ = StartRoutine(CheckTimeToFinisheD());
        isFinish = true;
        if (CargoLoaders* loaders = cargoLoaders.Get()) loaders->ActivateCargo();
        return;
    }
    // Cancelling means a new contact waits the full 4 s: leaving after 3 s does not shorten the
    // next attempt to 1 s.
    if (finishCheck_) StopRoutine(finishCheck_);
    finishCheck_ = {};
    isFinish = false;
    // A load broken off mid-way gives the vehicle back and takes the panel down, so the player
    // can drive in again rather than sit frozen under it.
    if (frozen_) {
        PlayVehicle();
        SetShown(cargoLoading, false);
    }
}

Routine CargoLoading::CheckTimeToFinisheD() {
    co_await Seconds(4.0f);
    // The wait is over, so the handle is dropped before any exit from here; Loading then reports
    // false and OnFrame has nothing left to stop.
    finishCheck_ = {};
    // Tested again because the level may have ended during the wait.
    if (!isFinish || LevelEnded()) co_return;
    FinisheD = true;
    SetShown(Parkingpoint, true);
    if (SceneObject* destination = Destination.Get()) Engine::Current().Destroy(destination);
    SetShown(cargoLoading, false);
    // OnFrame no longer releases the vehicle once FinisheD is set, so it has to happen here.
    PlayVehicle();
    SetShown(cargo, false);
}

// Looks the body up on each call rather than keeping it, so it follows whichever vehicle is
// active. Returns null when the scene manager, the vehicle or its body is absent, and logs that
// once.
RigidBody* CargoLoading::VehicleBody() {
    vehicle::SceneManager* scene = vehicle::SceneManager::Find();
    vehicle::Vehicle* v = scene ? scene->ActivePlayerVehicle() : nullptr;
    RigidBody* body = v ? v->Body() : nullptr;
    if (!body) LogOnce(saidNoVehicle_, "Cargo loading: no active player vehicle to hold.");
    return body;
}

void CargoLoading::PauseVehicle() {
    if (frozen_) return;
    if (RigidBody* body = VehicleBody()) {
        body->SetKinematic(true);
        // Set only when a body was really held, so with no vehicle yet OnFrame tries again on the
        // next frame.
        frozen_ = true;
    }
}

void CargoLoading::PlayVehicle() {
    if (RigidBody* body = VehicleBody()) body->SetKinematic(false);
    frozen_ = false;
}

void CargoLoading::Register() {
    RegisterType<CargoLoading>("CargoLoading")
        .Field("tFront", &CargoLoading::tFront)
        .Field("tBack", &CargoLoading::tBack)
        .Field("isFinish", &CargoLoading::isFinish)
        .Field("FinisheD", &CargoLoading::FinisheD)
        .Field("cargoLoading", &CargoLoading::cargoLoading)
        .Field("cargo", &CargoLoading::cargo)
        .Field("Destination", &CargoLoading::Destination)
        .Field("Parkingpoint", &CargoLoading::Parkingpoint)
        .Field("cargoLoaders", &CargoLoading::cargoLoaders)
        .Op("PauseVehicle", &CargoLoading::PauseVehicle)
        .Op("PlayVehicle", &CargoLoading::PlayVehicle);
}

// ---- LoadingManager

void LoadingManager::Mark(const Collider& other, bool inside) {
    // Events reach disabled scripts; a loader switched off takes no part.
    if (!IsActiveAndEnabled()) return;
    CargoLoading* m = manager.Get();
    if (!m) {
        LogOnce(saidNoManager_, "LoadingManager on " + Object().Path() + " has no manager.");
        return;
    }
    MarkContact(other, triggerType == Triggertype::Back, inside, m->tFront, m->tBack);
}

void LoadingManager::OnTriggerEnter(Collider& other) {
    Mark(other, true);
}

void LoadingManager::OnTriggerExit(Collider& other) {
    Mark(other, false);
}

void LoadingManager::Register() {
    RegisterType<LoadingManager>("LoadingManager")
        .Field("manager", &LoadingManager::manager)
        .Field("triggerType", &LoadingManager::triggerType);
}

}  // namespace furrow
