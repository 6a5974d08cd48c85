// WheelCollider: a suspended, driven, braked and steered wheel of the nearest RigidBody up the
// chain (the wheel's own object must not carry a body).
//
// Geometry: the wheel's mount is its object's position plus `center` (object space). The wheel
// hangs below the mount along the body's down axis: its centre is at most suspensionDistance
// below the mount, and it touches the ground where a ray from the mount, suspensionDistance +
// radius long, hits a solid collider that is not part of its own body.
//
// Every physics substep the wheels of one body are solved together, as constraints on the body's
// velocity: the suspension is an implicit spring-damper (spring N/m, damper N·s/m, resting at
// targetPosition, 0 = fully extended, 1 = fully compressed); the tyre is a pair of velocity
// constraints whose impulses follow the friction curves (F = curve(slip) × load) and never
// exceed their peak. A braked wheel below a walking pace locks to the ground so a parked vehicle
// does not creep.
//
// Slip: forward = (ω r − v_long) / max(|v_long|, 0.5 m/s), dimensionless; sideways = slip angle
// in radians, positive when the contact patch slides to the wheel's right.
// Angles are degrees; positive steerAngle turns right. Torques in N·m.
#pragma once
#include "core/handle.h"
#include "core/math.h"
#include "core/script.h"

namespace furrow {

class Collider;

namespace physics_detail {
struct WheelRec;
struct WorldImpl;
}  // namespace physics_detail

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;
    // Friction coefficient for a slip magnitude: a smooth rise to the extremum, a fall to the
    // asymptote, flat beyond; scaled by stiffness.
    float Evaluate(float slip) const;
};

struct WheelHit {
    Vec3 point;
    Vec3 normal;
    Vec3 forwardDir;
    Vec3 sidewaysDir;
    float force = 0;  // suspension force, N
    float forwardSlip = 0;
    float sidewaysSlip = 0;
    Ref<Collider> collider;  // reads as null once the collider is destroyed
};

class WheelCollider : public Script {
public:
    Vec3 center;
    float radius = 0.5f;
    float mass = 20;
    float suspensionDistance = 0.3f;
    float suspensionSpring = 35000;
    float suspensionDamper = 4500;
    float targetPosition = 0.5f;
    float forceAppPointDistance = 0;  // metres above the contact along the ground normal
    float wheelDampingRate = 0.25f;   // N·m·s of spin damping
    WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
    float motorTorque = 0;
    float brakeTorque = 0;
    float steerAngle = 0;

    ~WheelCollider() override;

    // Wheel centre and rotation (steer and spin) for the visual mesh.
    void GetWorldPose(Vec3& position, Quat& rotation) const;
    bool IsGrounded() const { return grounded_; }
    // False when not grounded.
    bool GetGroundHit(WheelHit& hit) const;
    float Rpm() const { return angularVelocity_ * 60.0f / (2.0f * kPi); }
    // Spin in rad/s, positive rolling forward.
    float AngularVelocity() const { return angularVelocity_; }
    bool IsSimulated() const { return rec_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::WorldImpl;
    physics_detail::WheelRec* rec_ = nullptr;
    bool grounded_ = false;
    float angularVelocity_ = 0;
    float spinAngle_ = 0;         // degrees
    float suspensionLength_ = 0;  // mount to wheel centre
    WheelHit hit_;
};

}  // namespace furrow
