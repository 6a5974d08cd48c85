/*
 * Lists the package's component types for reflection, and puts objects at a new pose at rest.
 * ResetUpright moves everything through Teleport: the vehicle first, then each trailer hitched to
 * it, placed from coupling points held in local frames.
 */
#include "packages/vehicle/vehicle_types.h"

#include <vector>

#include "core/engine.h"
#include "core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "packages/vehicle/camera_rigs.h"
#include "packages/vehicle/follow_camera.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/scene_manager.h"
#include "packages/vehicle/steering_wheel.h"
#include "packages/vehicle/trailer.h"
#include "packages/vehicle/vehicle.h"
#include "packages/vehicle/vehicle_controller_2017.h"

namespace furrow::vehicle {

void RegisterVehicleTypes() {
    VehicleController2017::Register();
    SteeringWheel::Register();
    InputManager::Register();
    Vehicle::Register();
    SceneManager::Register();
    HoodCamera::Register();
    WheelCamera::Register();
    FixedCamera::Register();
    CinematicCamera::Register();
    HitchPoint::Register();
    Trailer::Register();
    FollowCamera::Register();
}

void Teleport(SceneObject& object, Vec3 position, const float* heading) {
    Transform& t = object.GetTransform();
    // Without a heading the object keeps its current rotation, tilt included; with one, pitch and
    // roll become zero.
    if (heading)
        t.SetPositionAndRotation(position, Quat::Euler(0, *heading, 0));
    else
        t.SetPosition(position);
    if (RigidBody* body = object.GetComponent<RigidBody>()) {
        body->SetVelocity(Vec3());
        body->SetAngularVelocity(Vec3());
    }
}

void ResetUpright(SceneObject& vehicle, Vec3 position, float heading) {
    // Where each hitched trailer's coupling sits on it, read before anything moves.
    struct Towed {
        Trailer* trailer;
        Vec3 hitch;     // in the vehicle's frame
        Vec3 coupling;  // in the trailer's frame
    };
    std::vector<Towed> towed;
    for (Trailer* t : Engine::Current().FindObjectsOfType<Trailer>()) {
        HitchPoint* p = t->AttachedTo();
        // Skips trailers that are unhitched or hitched to something outside this vehicle's
        // hierarchy, so they stay put.
        if (!p || !p->Object().GetTransform().IsChildOf(vehicle.GetTransform())) continue;
        towed.push_back({t,
                         vehicle.GetTransform().InverseTransformPoint(p->GetTransform().Position()),
                         t->GetTransform().InverseTransformPoint(t->CouplingPosition())});
    }
    Teleport(vehicle, position, &heading);
    const Quat upright = Quat::Euler(0, heading, 0);
    for (const Towed& t : towed) {
        // Solves for the trailer origin that brings both points together. With heading 0, position
        // (10, 0, 0), hitch (0, 1, -3) and coupling (0, 1, 4), the origin is (10, 0, -7) and the
        // points meet at (10, 1, -3).
        const Vec3 at = position + upright * t.hitch - upright * t.coupling;
        Teleport(t.trailer->Object(), at, &heading);
    }
}

}  // namespace furrow::vehicle
