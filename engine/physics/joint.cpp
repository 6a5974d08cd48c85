/*
 * Registers a hitch with the current world and turns it into a Bullet 6-dof constraint.
 * Registering and building are separate: BuildJoint returns without effect until the bodies it
 * needs are in the world, so it can be called again later. RemoveJointConstraint drops the
 * constraint but keeps the record, ready for another build. Once broken_ is set, the joint neither
 * registers nor builds again.
 */
#include "engine/physics/joint.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace furrow {

using namespace physics_detail;

HitchJoint::~HitchJoint() {
    if (rec_) {
        if (WorldImpl* w = CurrentImpl()) w->RemoveJoint(*this);
    }
}

void HitchJoint::OnEnable() {
    if (broken_) return;
    if (WorldImpl* w = CurrentImpl(); w && !rec_) w->AddJoint(*this);
}

void HitchJoint::OnDisable() {
    if (WorldImpl* w = CurrentImpl(); w && rec_) w->RemoveJoint(*this);
}

void HitchJoint::Break() {
    if (broken_) return;
    broken_ = true;
    if (WorldImpl* w = CurrentImpl(); w && rec_) w->RemoveJoint(*this);
    if (Engine::HasCurrent()) Engine::Current().Destroy(this);
}

bool HitchJoint::IsActive() const {
    return rec_ && rec_->constraint;
}

Vec3 HitchJoint::WorldAnchor() const {
    return GetTransform().TransformPoint(anchor);
}

Vec3 HitchJoint::ConnectedWorldAnchor() const {
    if (RigidBody* b = connectedBody.Get())
        return b->GetTransform().TransformPoint(connectedAnchor);
    return connectedAnchor;
}

// ---- constraint (rebuilt by the world whenever either body re-joins it)

namespace physics_detail {

void WorldImpl::RemoveJointConstraint(JointRec& j) {
    if (j.constraint) {
        // The world holds a plain pointer to the constraint, so it must let go before reset()
        // frees it.
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    j.a = j.b = nullptr;
}

void WorldImpl::BuildJoint(JointRec& j) {
    HitchJoint& h = *j.raw;
    if (h.broken_ || j.constraint) return;
    RigidBody* own = h.Object().GetComponent<RigidBody>();
    BodyRec* a = own ? own->rec_ : nullptr;
    if (!a || !a->inWorld) return;
    RigidBody* other = h.connectedBody.Get();
    BodyRec* b = other ? other->rec_ : nullptr;
    // A connected body that is not in the world yet has to stop the build: going on with b null
    // would tie this body to the world instead.
    if (other && (!b || !b->inWorld)) return;
    if (b == a) return;

    auto limit = [&](float deg, const char* name) {
        if (!std::isfinite(deg) || deg < 0) {
            Log::Warning(Describe(h) + ": " + name + " must be 0 or more degrees; using 0.");
            return 0.f;
        }
        // Capped below half a turn: 10 degrees gives about 0.175 rad, while 400 is treated as 179.
        return std::min(deg, 179.f) * kDeg2Rad;
    };
    // Frames: anchors in each body's centre-of-mass frame, axes along body A's object axes.
    Vec3 worldA = h.Object().GetTransform().TransformPoint(IsFinite(h.anchor) ? h.anchor : Vec3());
    btTransform poseA = a->rb->getWorldTransform();
    // Bullet's pose sits at the centre of mass: for an unrotated body with its centre at (0, 1,
    // 0), a world anchor of (0, 0.5, -2) becomes (0, -0.5, -2) in the frame.
    btTransform frameA(btQuaternion::getIdentity(), poseA.inverse() * ToBt(worldA));
    Quat rotA = a->lastRot;
    // Captured once and kept across rebuilds; otherwise two bodies re-joined while turned 30
    // degrees would take that angle as their new zero.
    if (!h.hasRelative_) {
        Quat rotB = b ? b->lastRot : Quat::Identity();
        h.relative_ = rotA.Inverse() * rotB;
        h.hasRelative_ = true;
    }
    std::unique_ptr<btGeneric6DofSpring2Constraint> c;
    // Yaw (y) last, never the middle axis: the middle axis is the one limited to ±90° by the
    // Euler decomposition, and only pitch and roll stay small.
    const RotateOrder order = RO_XZY;
    if (b) {
        Vec3 localB = IsFinite(h.connectedAnchor) ? h.connectedAnchor : Vec3();
        Vec3 worldB = other->Object().GetTransform().TransformPoint(localB);
        btTransform poseB = b->rb->getWorldTransform();
        // Frame B's axes match frame A's at the relative orientation captured at first build.
        btQuaternion qB = ToBt(h.relative_.Inverse().Normalized());
        btTransform frameB(qB, poseB.inverse() * ToBt(worldB));
        c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, *b->rb, frameA, frameB, order);
    } else {
        c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, frameA, order);
    }
    c->setLinearLowerLimit(btVector3(0, 0, 0));
    c->setLinearUpperLimit(btVector3(0, 0, 0));
    float pitch = limit(h.pitchLimit, "pitchLimit"), yaw = limit(h.yawLimit, "yawLimit"),
          roll = limit(h.rollLimit, "rollLimit");
    c->setAngularLowerLimit(btVector3(-pitch, -yaw, -roll));
    c->setAngularUpperLimit(btVector3(pitch, yaw, roll));
    c->setOverrideNumSolverIterations(std::max(1, static_cast<int>(h.solverIterations)));
    // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
    world.addConstraint(c.get(), !h.enableCollision);
    // Wake both sides, as a sleeping pair would not be pulled together.
    a->rb->activate(true);
    if (b) b->rb->activate(true);
    j.constraint = std::move(c);
    j.a = a;
    j.b = b;
}

}  // namespace physics_detail
}  // namespace furrow
