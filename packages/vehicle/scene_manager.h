// SceneManager: the scene's one driving-package manager: which vehicle the player drives
// and which camera follows it.
//
// A Vehicle tagged "Player" registers itself when it is enabled and unregisters when it is
// disabled or destroyed; the most recently registered live one is the active player vehicle.
// When the active vehicle changes the manager calls the camera's SetTarget (or RemoveTarget when
// none is left). The camera is learnt from CameraInterface::OnKestCameraSpawned, or found
// in the scene when the manager is made after the camera.
#pragma once
#include <vector>

#include "core/script.h"

namespace furrow::vehicle {

class CameraInterface;
class Vehicle;

class SceneManager : public Script {
public:
    // The scene's manager; one is made (on a new object "SceneManager") when there is none.
    // Needs a current Engine.
    static SceneManager& Instance();
    // The scene's manager if one exists, without making one.
    static SceneManager* Find();

    Vehicle* ActivePlayerVehicle() const;
    // The camera last spawned (or found), or nullptr.
    CameraInterface* ActiveCamera() const;
    SceneObject* ActiveCameraObject() const { return cameraObject_.Get(); }

    void RegisterPlayerVehicle(Vehicle* vehicle);
    void UnregisterPlayerVehicle(Vehicle* vehicle);
    // Called for OnKestCameraSpawned: this camera is followed from now on.
    void SetCamera(SceneObject& cameraObject);

    Ref<Vehicle> activePlayerVehicle;

    void OnCreate() override;
    void OnDestroy() override;

    static void Register();

private:
    void Retarget();

    std::vector<Ref<Vehicle>> players_;
    Ref<SceneObject> cameraObject_;
    Ref<Vehicle> targeted_;  // what the camera was last told to follow
    int spawnHandler_ = 0;
};

}  // namespace furrow::vehicle
