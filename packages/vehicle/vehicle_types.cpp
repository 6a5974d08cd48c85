#include "packages/vehicle/vehicle_types.h"

#include "core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "packages/vehicle/drivo_camera_rigs.h"
#include "packages/vehicle/drivo_follow_camera.h"
#include "packages/vehicle/drivo_input_manager.h"
#include "packages/vehicle/drivo_scene_manager.h"
#include "packages/vehicle/drivo_trailer.h"
#include "packages/vehicle/drivo_vehicle.h"
#include "packages/vehicle/vehicle_controller_2017.h"

namespace furrow {

void RegisterVehicleTypes() {
    VehicleController2017::Register();
    Drivo_InputManager::Register();
    Drivo_Vehicle::Register();
    Drivo_SceneManager::Register();
    Drivo_HoodCamera::Register();
    Drivo_WheelCamera::Register();
    Drivo_FixedCamera::Register();
    Drivo_CinematicCamera::Register();
    Drivo_HitchPoint::Register();
    Drivo_Trailer::Register();
    Drivo_FollowCamera::Register();
}

void Drivo_Teleport(SceneObject& object, Vec3 position, const float* heading) {
    Transform& t = object.GetTransform();
    if (heading) t.SetPositionAndRotation(position, Quat::Euler(0, *heading, 0));
    else t.SetPosition(position);
    if (RigidBody* body = object.GetComponent<RigidBody>()) {
        body->SetVelocity(Vec3());
        body->SetAngularVelocity(Vec3());
    }
}

}  // namespace furrow
