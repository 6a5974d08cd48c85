// Trailer: the trailer body's own upkeep, beside the vehicle package's hitch (TrailerHitch) on the
// same object. Every frame its wheel meshes take the poses of its physics wheels; while
// `isActive` the wheels on the ground get a gentle push (0.5 N·m) and the others none. On its
// first frame the body of the first wheel gets `centerOfMass` and interpolates.
//
// The hitch makes the body non-kinematic and owns the joint; this script only flips the joint's
// connected-body collision in SetActive, so the two never fight over the body.
#pragma once
#include <vector>

#include "core/math.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class RigidBody;
class WheelCollider;

class Trailer : public Script {
public:
    std::vector<Ref<WheelCollider>> Wheel_Colliders;
    std::vector<Ref<SceneObject>> Wheel_Transforms;  // same order as Wheel_Colliders
    Vec3 centerOfMass;                               // in the body's local space
    bool isActive = false;

    static constexpr float kPushTorque = 0.5f;

    void OnStart() override;
    void OnFrame() override;
    void SetActive(bool state);
    RigidBody* Rigid() const;
    static void Register();

private:
    Ref<RigidBody> rigid;
    bool warnedMismatch_ = false;
};

}  // namespace furrow
