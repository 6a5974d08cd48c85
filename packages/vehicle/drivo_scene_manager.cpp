/*
 * Decides which player vehicle the active camera follows. Vehicles register and unregister,
 * cameras announce themselves through a spawn event, and each of these changes leads to Retarget,
 * which picks a vehicle and informs the camera only if its target has changed. The manager refers
 * to cameras and vehicles without owning them, so either may disappear between calls.
 */
#include "packages/vehicle/drivo_scene_manager.h"

#include <algorithm>

#include "core/engine.h"
#include "packages/vehicle/drivo_camera_interface.h"
#include "packages/vehicle/drivo_find.h"
#include "packages/vehicle/drivo_vehicle.h"

namespace furrow {

Drivo_Event<SceneObject&> Drivo_CameraInterface::OnKestCameraSpawned;

Drivo_CameraInterface* Drivo_FindCameraInterface(const SceneObject& object) {
    for (auto& c : object.Components()) {
        // Retired components are passed over so that a camera being removed is not returned.
        if (c->IsRetired()) continue;
        if (auto* cam = dynamic_cast<Drivo_CameraInterface*>(c.get())) return cam;
    }
    return nullptr;
}

Drivo_SceneManager* Drivo_SceneManager::Find() { return Drivo_FindSingle<Drivo_SceneManager>(); }

Drivo_SceneManager& Drivo_SceneManager::Instance() {
    if (Drivo_SceneManager* found = Find()) return *found;
    SceneObject* o = Engine::Current().CreateObject("Drivo_SceneManager");
    return *o->AddComponent<Drivo_SceneManager>();
}

void Drivo_SceneManager::OnCreate() {
    spawnHandler_ = Drivo_CameraInterface::OnKestCameraSpawned.Add([this](SceneObject& o) { SetCamera(o); });
    // A camera enabled before this manager existed raised its event to nobody: look for it.
    if (!cameraObject_) {
        Engine::Current().ForEachObject([&](SceneObject& o) {
            if (!cameraObject_ && o.IsActiveInHierarchy() && Drivo_FindCameraInterface(o)) cameraObject_ = Ref<SceneObject>(&o);
        });
    }
}

void Drivo_SceneManager::OnDestroy() {
    Drivo_CameraInterface::OnKestCameraSpawned.Remove(spawnHandler_);
    spawnHandler_ = 0;
}

Drivo_Vehicle* Drivo_SceneManager::ActivePlayerVehicle() const { return activePlayerVehicle.Get(); }

Drivo_CameraInterface* Drivo_SceneManager::ActiveCamera() const {
    SceneObject* o = cameraObject_.Get();
    // The interface is looked up on each call instead of stored, so no pointer to a removed
    // component is kept.
    return o ? Drivo_FindCameraInterface(*o) : nullptr;
}

void Drivo_SceneManager::RegisterPlayerVehicle(Drivo_Vehicle* vehicle) {
    if (!vehicle) return;
    // Removing an existing entry first keeps vehicles unique and moves one that registers again to
    // the end, where it has priority.
    std::erase_if(players_, [&](const Ref<Drivo_Vehicle>& r) { return !r || r.Get() == vehicle; });
    players_.push_back(Ref<Drivo_Vehicle>(vehicle));
    Retarget();
}

void Drivo_SceneManager::UnregisterPlayerVehicle(Drivo_Vehicle* vehicle) {
    std::erase_if(players_, [&](const Ref<Drivo_Vehicle>& r) { return !r || r.Get() == vehicle; });
    Retarget();
}

void Drivo_SceneManager::SetCamera(SceneObject& cameraObject) {
    cameraObject_ = Ref<SceneObject>(&cameraObject);
    targeted_ = Ref<Drivo_Vehicle>();  // a (re)spawned camera is told its target afresh
    Retarget();
}

// Chooses the most recently registered vehicle that is active and enabled. With A then B
// registered, B is chosen; if B is disabled when this runs, A is.
void Drivo_SceneManager::Retarget() {
    Drivo_Vehicle* next = nullptr;
    for (auto it = players_.rbegin(); it != players_.rend() && !next; ++it) {
        Drivo_Vehicle* v = it->Get();
        if (v && v->IsActiveAndEnabled()) next = v;
    }
    activePlayerVehicle = Ref<Drivo_Vehicle>(next);
    Drivo_CameraInterface* cam = ActiveCamera();
    // targeted_ stays unchanged without a camera, so the one that arrives later is still given its
    // target.
    if (!cam) return;
    if (next && targeted_.Get() != next) {
        targeted_ = Ref<Drivo_Vehicle>(next);
        cam->SetTarget(next);
    } else if (!next && targeted_.RawId() != 0) {
        targeted_ = Ref<Drivo_Vehicle>();
        cam->RemoveTarget();
    }
}

void Drivo_SceneManager::Register() {
    RegisterType<Drivo_SceneManager>("Drivo_SceneManager").Field("activePlayerVehicle", &Drivo_SceneManager::activePlayerVehicle);
}

}  // namespace furrow
