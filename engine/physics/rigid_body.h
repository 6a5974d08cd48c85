// RigidBody: puts its object under the physics simulation.
//
// The body's colliders are the colliders on its object and on descendants that have no body of
// their own nearer up the chain; they form one compound placed relative to the body's object.
// A body with no collider still moves (sphere-like inertia).
//
// The object's Transform stays the source of truth for scripts: after each fixed step the body
// writes its pose to the transform; a transform moved by a script between steps teleports the
// body (a dynamic body keeps its velocity; a kinematic body is driven to the new pose and gets
// the velocity of that move, so it pushes what it meets).
//
// Interpolation (interpolate = true): just before render the body shows a pose blended between
// the last two fixed steps, written into the transform in OnAfterFrame. The physics pose is put
// back at the start of the next frame (and before any step), so every hook except the late
// OnAfterFrame ones and the renderer sees the simulated pose. A script that moves the transform
// while the blended pose is shown still teleports the body.
//
// Fields are read at every fixed step; mass 0 or less, NaN or infinite values are data errors
// (logged, clamped). Velocities are in m/s and rad/s (world space).
#pragma once
#include "core/math.h"
#include "core/script.h"

namespace furrow {

namespace physics_detail {
struct BodyRec;
struct WorldImpl;
}  // namespace physics_detail

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class RigidBody : public Script {
public:
    float mass = 1;
    float drag = 0;             // linear, 1/s
    float angularDrag = 0.05f;  // 1/s
    bool isKinematic = false;
    bool useGravity = true;
    bool interpolate = false;
    bool freezeRotation = false;
    Vec3 centerOfMass;  // in the object's local space (unscaled metres)

    ~RigidBody() override;

    // Takes effect at once: becoming kinematic stops the body where it is; releasing it hands it
    // back to the simulation (at rest).
    void SetKinematic(bool kinematic);
    void SetCenterOfMass(Vec3 local);
    Vec3 GetCenterOfMass() const { return centerOfMass; }
    Vec3 WorldCenterOfMass() const;
    // The simulated orientation; the object's may show a blend between two steps meanwhile.
    Quat SimulatedRotation() const;

    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 velocity);
    // Velocity of the body at a world point (linear + angular × offset from the centre of mass).
    Vec3 GetPointVelocity(Vec3 worldPoint) const;

    // Forces last until the end of the next fixed step; impulses change the velocity at once.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddImpulse(Vec3 impulse) { AddForce(impulse, ForceMode::Impulse); }
    void AddImpulseAtPosition(Vec3 impulse, Vec3 worldPosition) {
        AddForceAtPosition(impulse, worldPosition, ForceMode::Impulse);
    }

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // True while the body is part of a world.
    bool IsSimulated() const { return rec_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnAfterFrame() override;

private:
    friend struct physics_detail::WorldImpl;
    physics_detail::BodyRec* rec_ = nullptr;
    // Values set before the body joined a world, applied when it does.
    Vec3 pendingVelocity_;
    Vec3 pendingAngularVelocity_;
};

}  // namespace furrow
