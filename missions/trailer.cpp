/*
 * Keeps a trailer's wheel meshes on their wheel colliders and drives the wheels while the trailer
 * is active. OnStart sets up the rigid bodies, OnFrame copies the poses and applies torque, and
 * SetActive switches the drive, the lights and the hitch's collision flag together.
 */
#include "missions/trailer.h"

#include <algorithm>

#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "missions/flash_light.h"

namespace furrow {

void Trailer::OnStart() {
    // The first wheel serves only to find the body that gets the centre of mass; that body may sit
    // on a parent, while rigid is the one on this object.
    WheelCollider* first = Wheel_Colliders.empty() ? nullptr : Wheel_Colliders.front().Get();
    if (RigidBody* body = first ? first->Object().GetComponentInParent<RigidBody>() : nullptr)
        body->SetCenterOfMass(centerOfMass);
    else
        Log::Warning("Trailer on \"" + Object().Path() + "\" has no wheel on a rigid body.");
    rigid = Ref<RigidBody>(GetComponent<RigidBody>());
    if (RigidBody* own = rigid.Get()) own->interpolate = true;
}

RigidBody* Trailer::Rigid() const {
    return rigid.Get();
}

void Trailer::OnFrame() {
    if (Wheel_Colliders.size() != Wheel_Transforms.size() && !warnedMismatch_) {
        // Pairs past the shorter list are skipped; one line says so.
        warnedMismatch_ = true;
        Log::Warning("Trailer on \"" + Object().Path() +
                     "\": " + std::to_string(Wheel_Colliders.size()) + " wheels but " +
                     std::to_string(Wheel_Transforms.size()) + " wheel meshes.");
    }
    const size_t pairs = std::min(Wheel_Colliders.size(), Wheel_Transforms.size());
    for (size_t i = 0; i < Wheel_Colliders.size(); ++i) {
        WheelCollider* wheel = Wheel_Colliders[i].Get();
        if (!wheel) continue;
        // A wheel without a mesh skips the pose copy but still gets its torque below.
        if (SceneObject* mesh = i < pairs ? Wheel_Transforms[i].Get() : nullptr) {
            Vec3 p;
            Quat q;
            wheel->GetWorldPose(p, q);
            mesh->GetTransform().SetPositionAndRotation(p, q);
        }
        // A wheel off the ground gets no torque, so the push does not spin it up in the air.
        if (isActive) wheel->motorTorque = wheel->IsGrounded() ? kPushTorque : 0.0f;
    }
}

void Trailer::SetActive(bool state) {
    isActive = state;
    if (auto* lights = GetComponent<FlashLight>()) lights->isActive = state;
    HitchJoint* joint = GetComponent<HitchJoint>();
    // An unchanged flag returns here, which avoids a needless rebuild of the joint.
    if (!joint || joint->enableCollision == state) return;
    joint->enableCollision = state;
    // The flag is read when the constraint is built: rebuild it (the joint keeps its rest pose).
    if (joint->IsEnabled()) {
        joint->SetEnabled(false);
        joint->SetEnabled(true);
    }
}

void Trailer::Register() {
    RegisterType<Trailer>("Trailer")
        .Field("Wheel_Colliders", &Trailer::Wheel_Colliders)
        .Field("Wheel_Transforms", &Trailer::Wheel_Transforms)
        .Field("centerOfMass", &Trailer::centerOfMass)
        .Field("isActive", &Trailer::isActive)
        .Op("SetActive", &Trailer::SetActive);
}

}  // namespace furrow
