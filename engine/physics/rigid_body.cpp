/*
 * Gives scripts control of one body's velocity, forces and sleep, and smooths its displayed pose
 * between steps. Calls go straight to the Bullet body once the record has one. Until then
 * velocities wait in the pending fields and forces are dropped. The world owns the record behind
 * rec_, and a registered body may still have no Bullet body, which is why both pointers are
 * tested.
 */
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace furrow {

using namespace physics_detail;

namespace {
// A single NaN handed to the solver can spread to whatever the body touches, so bad input is
// logged and the caller returns without changing anything.
bool CheckFinite(const RigidBody& body, Vec3 v, const char* what) {
    if (IsFinite(v)) return true;
    Log::Warning(Describe(body) + ": ignored a non-finite " + what + ".");
    return false;
}
}  // namespace

// Covers a body destroyed while still registered. After OnDisable, or after the world has detached
// it, rec_ is null and there is nothing to do.
RigidBody::~RigidBody() {
    if (rec_) {
        if (WorldImpl* w = CurrentImpl()) w->RemoveBody(*this);
    }
}

// The test of rec_ keeps a body already picked up by the world's constructor from being added
// twice, which AddBody asserts against.
void RigidBody::OnEnable() {
    if (WorldImpl* w = CurrentImpl(); w && !rec_) w->AddBody(*this);
}

void RigidBody::OnDisable() {
    if (WorldImpl* w = CurrentImpl(); w && rec_) w->RemoveBody(*this);
}

void RigidBody::SetKinematic(bool kinematic) {
    // Set even without a record, because AddBody copies the field when the body joins.
    isKinematic = kinematic;
    if (!rec_) return;
    WorldImpl* w = CurrentImpl();
    if (w && rec_->rb) w->SetKinematic(*rec_, kinematic);
}

void RigidBody::SetCenterOfMass(Vec3 local) {
    if (!CheckFinite(*this, local, "centre of mass")) return;
    centerOfMass = local;
    // Only marks the record. Until that mark is acted on, WorldCenterOfMass goes on returning the
    // Bullet body's old centre.
    if (rec_) rec_->shapeDirty = true;
}

Vec3 RigidBody::WorldCenterOfMass() const {
    if (rec_ && rec_->rb) return FromBt(rec_->rb->getCenterOfMassPosition());
    return GetTransform().TransformPoint(centerOfMass);
}

// Reads Bullet directly because the transform may be showing an interpolated rotation.
Quat RigidBody::SimulatedRotation() const {
    if (rec_ && rec_->rb) return FromBt(rec_->rb->getOrientation());
    return GetTransform().Rotation();
}

Vec3 RigidBody::Velocity() const {
    if (rec_ && rec_->rb) return FromBt(rec_->rb->getLinearVelocity());
    return pendingVelocity_;
}

void RigidBody::SetVelocity(Vec3 v) {
    if (!CheckFinite(*this, v, "velocity")) return;
    if (rec_ && rec_->rb) {
        // A kinematic body gets its velocity from the moves it is driven through, so a set value
        // is silently ignored.
        if (rec_->kinematic) return;
        rec_->rb->setLinearVelocity(ToBt(v));
        // Without waking it, a sleeping body would hold the new velocity but not move.
        rec_->rb->activate(true);
    } else {
        pendingVelocity_ = v;
    }
}

Vec3 RigidBody::AngularVelocity() const {
    if (rec_ && rec_->rb) return FromBt(rec_->rb->getAngularVelocity());
    return pendingAngularVelocity_;
}

void RigidBody::SetAngularVelocity(Vec3 v) {
    if (!CheckFinite(*this, v, "angular velocity")) return;
    if (rec_ && rec_->rb) {
        if (rec_->kinematic) return;
        rec_->rb->setAngularVelocity(ToBt(v));
        rec_->rb->activate(true);
    } else {
        pendingAngularVelocity_ = v;
    }
}

// Adds the spin's share, angular velocity × offset, to the linear velocity. With v = (1, 0, 0),
// spin (0, 2, 0) and a point 3 m along z from the centre of mass, the spin adds (6, 0, 0) and the
// result is 7 m/s along x. An unbuilt body reports just its pending linear velocity.
Vec3 RigidBody::GetPointVelocity(Vec3 worldPoint) const {
    if (!(rec_ && rec_->rb)) return pendingVelocity_;
    const btRigidBody& rb = *rec_->rb;
    return FromBt(rb.getVelocityInLocalPoint(ToBt(worldPoint) - rb.getCenterOfMassPosition()));
}

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
    if (!CheckFinite(*this, force, "force")) return;
    if (!(rec_ && rec_->rb) || rec_->kinematic) return;
    btRigidBody& rb = *rec_->rb;
    // Bullet stores the inverse mass, and 0 there means immovable. Using 0 for m avoids a division
    // by zero and makes the two mass-independent modes add nothing. For a 4 kg body, 8 in
    // Acceleration mode becomes 32 N and so 8 m/s², while 8 in Force mode gives 2 m/s².
    float m = rb.getInvMass() > 0 ? 1.0f / rb.getInvMass() : 0.f;
    switch (mode) {
        case ForceMode::Force:
            rb.applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            rb.applyCentralForce(ToBt(force * m));
            break;
        case ForceMode::Impulse:
            rb.applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            rb.applyCentralImpulse(ToBt(force * m));
            break;
    }
    rb.activate(true);
}

void RigidBody::AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode) {
    if (!CheckFinite(*this, force, "force") || !CheckFinite(*this, worldPosition, "position"))
        return;
    if (!(rec_ && rec_->rb) || rec_->kinematic) return;
    btRigidBody& rb = *rec_->rb;
    // Bullet expects the offset from the centre of mass in world axes; it is what turns an
    // off-centre push into spin as well.
    btVector3 rel = ToBt(worldPosition) - rb.getCenterOfMassPosition();
    float m = rb.getInvMass() > 0 ? 1.0f / rb.getInvMass() : 0.f;
    switch (mode) {
        case ForceMode::Force:
            rb.applyForce(ToBt(force), rel);
            break;
        case ForceMode::Acceleration:
            rb.applyForce(ToBt(force * m), rel);
            break;
        case ForceMode::Impulse:
            rb.applyImpulse(ToBt(force), rel);
            break;
        // Scaling by mass makes the linear change independent of mass, but the spin still depends
        // on the body's inertia.
        case ForceMode::VelocityChange:
            rb.applyImpulse(ToBt(force * m), rel);
            break;
    }
    rb.activate(true);
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
    if (!CheckFinite(*this, torque, "torque")) return;
    if (!(rec_ && rec_->rb) || rec_->kinematic) return;
    btRigidBody& rb = *rec_->rb;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(t);
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(t);
            break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Scaled by the inertia so the change of angular velocity is what was asked.
            btMatrix3x3 inertia = rb.getInvInertiaTensorWorld().inverse();
            if (mode == ForceMode::Acceleration)
                rb.applyTorque(inertia * t);
            else
                rb.applyTorqueImpulse(inertia * t);
            break;
        }
    }
    rb.activate(true);
}

// Only Bullet's full sleep counts; a body that is merely about to fall asleep reports false, as
// does one not built yet.
bool RigidBody::IsSleeping() const {
    return rec_ && rec_->rb && rec_->rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::WakeUp() {
    if (rec_ && rec_->rb) rec_->rb->activate(true);
}

void RigidBody::Sleep() {
    if (!(rec_ && rec_->rb) || rec_->kinematic) return;
    // Cleared first, since the sleeping state alone would leave the old velocities in the body,
    // ready to resume on waking.
    rec_->rb->setLinearVelocity(btVector3(0, 0, 0));
    rec_->rb->setAngularVelocity(btVector3(0, 0, 0));
    rec_->rb->setActivationState(ISLAND_SLEEPING);
}

// Shows the body up to one step in the past, between its last two simulated poses, so it never
// runs ahead of the simulation.
void RigidBody::OnAfterFrame() {
    if (!interpolate || !rec_ || !rec_->inWorld || rec_->kinematic) return;
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return;
    BodyRec& b = *rec_;
    Transform& t = GetTransform();
    // A script moved it after the step: that pose wins, nothing to blend.
    if (t.Position() != b.lastPos || t.Rotation() != b.lastRot) return;
    float fixed = Engine::Current().TimeData().fixedDelta;
    // The lag tells how far the frame has run past the last step. With a step of 0.02 s, simulated
    // time 1.00 and game time 1.005, alpha is 0.25, so a move from 2 to 4 shows as 2.5.
    double lag = Engine::Current().TimeData().gameTime - world->SimulatedTime();
    float alpha = fixed > 0 ? std::clamp(static_cast<float>(lag / fixed), 0.f, 1.f) : 1.f;
    // At alpha 1 the transform already holds the last pose, and for a body at rest both poses are
    // equal, so no write is needed.
    if (alpha >= 1 || (b.prevPos == b.lastPos && b.prevRot == b.lastRot)) return;
    t.SetPositionAndRotation(LerpUnclamped(b.prevPos, b.lastPos, alpha),
                             Slerp(b.prevRot, b.lastRot, alpha));
    b.displayed = true;
    // Read after the blend is written, so a later difference in version means something else has
    // moved the transform since.
    b.displayVersion = t.Version();
}

}  // namespace furrow
