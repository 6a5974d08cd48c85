/*
 * Pairs the most recently registered usable player vehicle with the current camera. Vehicles come
 * and go through RegisterPlayerVehicle and UnregisterPlayerVehicle, cameras through their spawned
 * event; both paths end in Retarget, which picks the vehicle and tells the camera only when its
 * target has to change. Vehicles, camera and last target are held as weak handles, so a destroyed
 * one reads as null.
 */
#include "packages/vehicle/scene_manager.h"

#include <algorithm>

#include "core/engine.h"
#include "packages/vehicle/camera_interface.h"
#include "packages/vehicle/find_single.h"
#include "packages/vehicle/vehicle.h"

namespace furrow::vehicle {

Event<SceneObject&> CameraInterface::OnKestCameraSpawned;

CameraInterface* FindCameraInterface(const SceneObject& object) {
    for (auto& c : object.Components()) {
        if (c->IsRetired()) continue;
        if (auto* cam = dynamic_cast<CameraInterface*>(c.get())) return cam;
    }
    return nullptr;
}

SceneManager* SceneManager::Find() {
    return FindSingle<SceneManager>();
}

SceneManager& SceneManager::Instance() {
    if (SceneManager* found = Find()) return *found;
    SceneObject* o = Engine::Current().CreateObject("SceneManager");
    return *o->AddComponent<SceneManager>();
}

void SceneManager::OnCreate() {
    spawnHandler_ =
        CameraInterface::OnKestCameraSpawned.Add(*this, [this](SceneObject& o) { SetCamera(o); });
    // A camera enabled before this manager existed raised its event to nobody: look for it.
    if (!cameraObject_) {
        // Runs after subscribing and takes the first active camera found; it is only remembered
        // here and gets its target at the next Retarget.
        Engine::Current().ForEachObject([&](SceneObject& o) {
            if (!cameraObject_ && o.IsActiveInHierarchy() && FindCameraInterface(o))
                cameraObject_ = Ref<SceneObject>(&o);
        });
    }
}

void SceneManager::OnDestroy() {
    CameraInterface::OnKestCameraSpawned.Remove(spawnHandler_);
    spawnHandler_ = 0;
}

Vehicle* SceneManager::ActivePlayerVehicle() const {
    return activePlayerVehicle.Get();
}

CameraInterface* SceneManager::ActiveCamera() const {
    SceneObject* o = cameraObject_.Get();
    return o ? FindCameraInterface(*o) : nullptr;
}

void SceneManager::RegisterPlayerVehicle(Vehicle* vehicle) {
    if (!vehicle) return;
    // Registering a vehicle again moves it to the back, where Retarget looks first.
    std::erase_if(players_, [&](const Ref<Vehicle>& r) { return !r || r.Get() == vehicle; });
    players_.push_back(Ref<Vehicle>(vehicle));
    Retarget();
}

void SceneManager::UnregisterPlayerVehicle(Vehicle* vehicle) {
    std::erase_if(players_, [&](const Ref<Vehicle>& r) { return !r || r.Get() == vehicle; });
    Retarget();
}

void SceneManager::SetCamera(SceneObject& cameraObject) {
    cameraObject_ = Ref<SceneObject>(&cameraObject);
    targeted_ = Ref<Vehicle>();  // a (re)spawned camera is told its target afresh
    Retarget();
}

void SceneManager::Retarget() {
    Vehicle* next = nullptr;
    // Newest first: with A then B registered, B is chosen, and A again once B is disabled and
    // Retarget runs.
    for (auto it = players_.rbegin(); it != players_.rend() && !next; ++it) {
        Vehicle* v = it->Get();
        if (v && v->IsActiveAndEnabled()) next = v;
    }
    activePlayerVehicle = Ref<Vehicle>(next);
    CameraInterface* cam = ActiveCamera();
    if (!cam) return;
    if (next && targeted_.Get() != next) {
        // Recorded before the call, so a nested Retarget does not set the same target twice.
        targeted_ = Ref<Vehicle>(next);
        cam->SetTarget(next);
    } else if (!next && targeted_.RawId() != 0) {
        // The raw id is tested because a destroyed target reads as null, yet the camera still has
        // to be told to let go.
        targeted_ = Ref<Vehicle>();
        cam->RemoveTarget();
    }
}

void SceneManager::Register() {
    RegisterType<SceneManager>("SceneManager")
        .Field("activePlayerVehicle", &SceneManager::activePlayerVehicle);
}

}  // namespace furrow::vehicle
