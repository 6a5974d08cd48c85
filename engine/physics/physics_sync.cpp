// Body sync: scene-side changes pulled into the world before a step (moves, kinematic switches,
// field and topology changes), poses written back after it.
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace furrow::physics_detail {

// Keeps Bullet bodies and their scene objects in step in both directions. Flush makes the world
// match the scene: owners, then collider shapes, then bodies, then joints, because the later
// stages build on the earlier ones. PullBodies takes in script moves and field changes before a
// step, and PushBodies writes poses back after it. Both rely on lastPos and lastRot, the object
// pose the two sides last agreed on; a difference from it counts as a move from outside. Bullet
// places a body at its centre of mass, so com is added on the way in and taken off on the way out.
btTransform WorldImpl::BodyPoseFromObject(BodyRec& b) const {
    btTransform t = ToBt(b.lastPos, b.lastRot);
    t.setOrigin(t * b.com);
    return t;
}

int WorldImpl::BodyGroup(const BodyRec&) const {
    return kGroupBody;
}
// The -1 sets all bits. Static colliders do accept the body group, but a pair needs both sides to
// agree, so leaving kGroupStatic out here is enough.
int WorldImpl::BodyMask(const BodyRec& b) const {
    // Kinematic bodies meet no static geometry except triggers.
    return b.kinematic ? (kGroupBody | kGroupBodyTrigger | kGroupStaticTrigger) : -1;
}

void WorldImpl::RemoveBodyFromWorld(BodyRec& b) {
    if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
    b.inWorld = false;
}

// Creates the Bullet body on the first call and gives it a new shape afterwards, so its velocity
// survives a rebuild. Joints lose their constraints first, because constraint frames are measured
// from the centre of mass, which may change here; Flush ends by building joints that have none.
void WorldImpl::RebuildBody(BodyRec& b) {
    RigidBody& r = *b.raw;
    for (auto& j : joints) {
        if (j->a == &b || j->b == &b) RemoveJointConstraint(*j);
    }
    RemoveBodyFromWorld(b);
    Vec3 com = r.centerOfMass;
    if (!IsFinite(com)) {
        Log::Warning(Describe(r) + ": centerOfMass is not finite; using the origin.");
        com = Vec3();
    }
    b.comField = r.centerOfMass;
    b.com = ToBt(com);
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (ColliderRec* ch : b.children) {
        btTransform t = ch->local;
        // Child poses are relative to the object, those in the compound to the centre of mass.
        // With com (0, -0.5, 0), a child at (0, 1, 0) goes in at (0, 1.5, 0).
        t.setOrigin(t.getOrigin() - b.com);
        compound->addChildShape(t, ch->shape.get());
    }
    btCollisionShape* shape =
        b.children.empty() ? static_cast<btCollisionShape*>(&b.empty) : compound.get();
    if (!b.rb) {
        Transform& t = r.Object().GetTransform();
        b.lastPos = b.prevPos = t.Position();
        b.lastRot = b.prevRot = t.Rotation();
        // The mass and inertia of 1 are placeholders until ApplyBodyParams runs below.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, btVector3(1, 1, 1));
        b.rb = std::make_unique<btRigidBody>(info);
        b.rb->setUserPointer(&b);
        b.rb->setUserIndex(kUserBody);
        b.rb->setSleepingThresholds(0.05f, 0.05f);
        b.rb->setWorldTransform(BodyPoseFromObject(b));
        b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
        // Velocities held on the component until a Bullet body exists are handed over once, then
        // cleared.
        b.rb->setLinearVelocity(ToBt(r.pendingVelocity_));
        b.rb->setAngularVelocity(ToBt(r.pendingAngularVelocity_));
        r.pendingVelocity_ = r.pendingAngularVelocity_ = Vec3();
    } else {
        b.rb->setCollisionShape(shape);
        b.rb->setWorldTransform(BodyPoseFromObject(b));
        b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    }
    // The old compound is freed here, after the body has switched to its new shape. This must also
    // precede ApplyBodyParams, which takes the inertia from b.compound.
    b.compound = std::move(compound);
    // A Bullet body has a single friction and restitution, so the first child's values stand for
    // the whole compound: children with 0.2 and 0.9 give 0.2.
    for (ColliderRec* ch : b.children) {
        b.rb->setFriction(ch->raw->friction);
        b.rb->setRestitution(ch->raw->bounciness);
        break;
    }
    // Set before ApplyBodyParams and BodyMask, which both read it.
    b.kinematic = r.isKinematic;
    ApplyBodyParams(b, true);
    world.addRigidBody(b.rb.get(), BodyGroup(b), BodyMask(b));
    for (ColliderRec* tr : b.triggers) {
        if (tr->object) tr->object->setIgnoreCollisionCheck(b.rb.get(), true);
    }
    // A new shape may overlap what the body rests on.
    if (!b.kinematic) b.rb->activate(true);
    b.inWorld = true;
    b.shapeDirty = false;
}

// Compares fields with the copies from the last pass and writes what changed; force writes them
// regardless. The copies hold the fields as given, not as corrected, so a mass of -5 is not
// reported again on the next unforced pass.
void WorldImpl::ApplyBodyParams(BodyRec& b, bool force) {
    RigidBody& r = *b.raw;
    btRigidBody& rb = *b.rb;
    if (force || r.mass != b.mass) {
        b.mass = r.mass;
        float m = r.mass;
        if (!(std::isfinite(m) && m > 0)) {
            Log::Warning(Describe(r) + ": mass must be positive, got " + std::to_string(m) +
                         "; using 1e-3.");
            m = 1e-3f;
        }
        // Bullet treats mass 0 as infinite, so contacts and joints cannot push a kinematic body.
        if (b.kinematic) {
            rb.setMassProps(0, btVector3(0, 0, 0));
        } else {
            // Kept for a body without colliders, which has no shape to compute from: 1000 kg gives
            // 100 on each axis. With zero inertia Bullet would ignore torques.
            btVector3 inertia(0.1f * m, 0.1f * m, 0.1f * m);
            if (!b.children.empty()) b.compound->calculateLocalInertia(m, inertia);
            rb.setMassProps(m, inertia);
        }
        rb.updateInertiaTensor();
        // A new mass counts as a forced pass from here on, so damping, gravity and the rotation
        // lock are written again.
        force = true;
    }
    if (force || r.drag != b.drag || r.angularDrag != b.angularDrag) {
        b.drag = r.drag;
        b.angularDrag = r.angularDrag;
        // Negative or non-finite drag counts as 0. Drag 0.5 becomes a damping of 1 - exp(-0.5),
        // about 0.39, so some 61% of the speed is left after a second whatever the step length.
        float d = std::isfinite(r.drag) ? std::max(0.f, r.drag) : 0.f;
        float a = std::isfinite(r.angularDrag) ? std::max(0.f, r.angularDrag) : 0.f;
        // Bullet's damping is the fraction of velocity lost per second.
        rb.setDamping(1 - std::exp(-d), 1 - std::exp(-a));
    }
    if (force || (r.useGravity ? 1 : 0) != b.useGravity) {
        b.useGravity = r.useGravity ? 1 : 0;
        if (r.useGravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(world.getGravity());
        } else {
            // Without this flag addRigidBody would give a dynamic body the world's gravity again
            // when it is re-added.
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
    }
    if (force || (r.freezeRotation ? 1 : 0) != b.freeze) {
        b.freeze = r.freezeRotation ? 1 : 0;
        rb.setAngularFactor(r.freezeRotation ? 0.f : 1.f);
        if (r.freezeRotation) rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (b.kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setActivationState(DISABLE_DEACTIVATION);
    } else if (force) {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION, hence the forced
        // call; otherwise a body that was once kinematic could not fall asleep.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    }
}

// The body is taken out and added again because Bullet reads its group and mask on adding. The new
// mode is stored first, since BodyMask and ApplyBodyParams depend on it. Without a Bullet body
// that is all, and RebuildBody does the rest later.
void WorldImpl::SetKinematic(BodyRec& b, bool kinematic) {
    if (b.kinematic == kinematic) return;
    b.kinematic = kinematic;
    if (!b.rb) return;
    for (auto& j : joints) {
        if (j->a == &b || j->b == &b) RemoveJointConstraint(*j);
    }
    bool wasIn = b.inWorld;
    RemoveBodyFromWorld(b);
    btRigidBody& rb = *b.rb;
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    if (kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(ACTIVE_TAG);
    }
    ApplyBodyParams(b, true);
    // Makes the last pose equal the current one, so Bullet derives no velocity from an older pose.
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    if (!kinematic) rb.activate(true);
    if (wasIn) {
        world.addRigidBody(&rb, BodyGroup(b), BodyMask(b));
        b.inWorld = true;
    }
}

// ---- scene to world ----------------------------------------------------------------------------

void WorldImpl::Flush() {
    if (topologyDirty) {
        topologyDirty = false;
        for (auto& c : colliders) {
            BodyRec* ownerBody = FindOwner(*c->raw);
            if (ownerBody != c->body || !c->placed) {
                // Runs before c->body changes, because the collider has to leave the old owner's
                // lists.
                Unplace(*c);
                c->body = ownerBody;
                c->needsBuild = true;
            }
        }
        for (auto& w : wheels) {
            BodyRec* ownerBody = FindOwner(*w->raw);
            if (ownerBody == w->body) continue;
            if (w->body) EraseValue(w->body->wheels, w.get());
            w->body = ownerBody;
            if (ownerBody) ownerBody->wheels.push_back(w.get());
        }
    }
    std::array<float, 12> sig;
    for (auto& cp : colliders) {
        ColliderRec& c = *cp;
        if (!c.needsBuild) {
            ComputeSignature(c, sig);
            if (sig != c.signature) {
                c.needsBuild = true;
            } else if (c.placed) {
                Transform& t = c.raw->Object().GetTransform();
                // A collider on the body's own object keeps its place in the body when that object
                // moves. Without this test the pose written by PushBodies would cause a rebuild
                // after a step.
                bool onBodyObject = c.body && &c.body->raw->Object() == &c.raw->Object();
                if (!onBodyObject && t.Version() != c.transformVersion) {
                    // Moved: a new place (static or in its body), and a new shape if rescaled;
                    // a static one moved or a box resized (a pulsing marker) keeps its shape.
                    c.transformVersion = t.Version();
                    if (!MoveStatic(c)) c.needsBuild = true;
                }
                if (c.terrain && c.terrain->HeightsVersion() != c.terrainHeights) {
                    c.terrainHeights = c.terrain->HeightsVersion();
                    // Cached contacts stay put in the height field's frame and would hold bodies
                    // at the old heights: drop them, and wake what rests on the changed ground.
                    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
                        c.object->getBroadphaseHandle(), &dispatcher);
                    btVector3 lo, hi;
                    // The shape's height range is fixed at 0 to 1 before scaling, so these bounds
                    // span the whole terrain, not just the edited patch.
                    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
                    for (auto& b : bodies) {
                        if (!b->inWorld) continue;
                        btVector3 blo, bhi;
                        b->rb->getAabb(blo, bhi);
                        if (TestAabbAgainstAabb2(lo, hi, blo, bhi)) b->rb->activate(true);
                    }
                }
            }
        }
        // The signature is stored even if the build fails. A failed collider is then left alone
        // until its fields or the topology change, and its warning is not repeated per step.
        if (c.needsBuild) {
            Unplace(c);
            ComputeSignature(c, c.signature);
            c.needsBuild = false;
            if (BuildShape(c)) Place(c);
        }
    }
    // Runs after the collider loop has filled the children lists, so several changed colliders on
    // one body cost a single rebuild.
    for (auto& b : bodies) {
        if (b->shapeDirty || !b->inWorld) RebuildBody(*b);
    }
    for (auto& j : joints) {
        if (!j->constraint) BuildJoint(*j);
    }
}

// Must run before PullBodies, which would take a blended pose for a move. If the body is at x = 10
// and the object is shown at 9.6, pulling without this would drag the body back by 0.4.
void WorldImpl::RestoreDisplayed() {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.displayed) continue;
        b.displayed = false;
        Transform& t = b.raw->Object().GetTransform();
        // Moved by a script while the blended pose was shown: that is a teleport, keep it.
        if (t.Version() != b.displayVersion) continue;
        t.SetPositionAndRotation(b.lastPos, b.lastRot);
        b.lastPos = t.Position();
        b.lastRot = t.Rotation();
    }
}

void WorldImpl::PullBodies() {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.inWorld) continue;
        RigidBody& r = *b.raw;
        // Comes before the pose check so that a move is applied under the new mode.
        if (r.isKinematic != b.kinematic) SetKinematic(b, r.isKinematic);
        // The centre of mass is baked into the compound and the joint frames, so a change waits
        // for RebuildBody in Flush.
        if (r.centerOfMass != b.comField) b.shapeDirty = true;
        Transform& t = r.Object().GetTransform();
        Vec3 p = t.Position();
        Quat q = t.Rotation();
        if (p != b.lastPos || q != b.lastRot) {
            if (!IsFinite(p) || !IsFinite(q)) {
                Log::Warning(Describe(r) +
                             ": its object was moved to a non-finite pose; the move is ignored.");
                t.SetPositionAndRotation(b.lastPos, b.lastRot);
            } else {
                b.lastPos = p;
                b.lastRot = q;
                btTransform pose = BodyPoseFromObject(b);
                b.rb->setWorldTransform(pose);
                // A kinematic body keeps its old interpolation pose so Bullet derives the velocity
                // of the move from it; a dynamic body is placed outright.
                if (!b.kinematic) b.rb->setInterpolationWorldTransform(pose);
                b.rb->activate(true);
                world.updateSingleAabb(b.rb.get());
            }
        }
        // The start state of the step is recorded after moves, switches and parameters have been
        // applied, so it includes them.
        b.prevPos = b.lastPos;
        b.prevRot = b.lastRot;
        ApplyBodyParams(b, false);
        b.preLin = b.rb->getLinearVelocity();
        b.preAng = b.rb->getAngularVelocity();
        b.preCom = b.rb->getCenterOfMassPosition();
    }
}

void WorldImpl::UpdateBodyTriggers() {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.inWorld || b.triggers.empty()) continue;
        btTransform objectPose = b.rb->getWorldTransform();
        // Turns the centre of mass pose back into the object's, which tr->local is relative to.
        // With com (0, -0.5, 0) and no rotation, the origin goes up by 0.5.
        objectPose.setOrigin(objectPose * (-b.com));
        for (ColliderRec* tr : b.triggers) {
            if (tr->object) tr->object->setWorldTransform(objectPose * tr->local);
        }
    }
}

void WorldImpl::PushBodies() {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        // A kinematic body is led by its object, so nothing is written back. A sleeping one has
        // not moved, and skipping it leaves its transform version alone.
        if (!b.inWorld || b.kinematic || !b.rb->isActive()) continue;
        btTransform w = b.rb->getWorldTransform();
        btQuaternion q = w.getRotation();
        btVector3 origin = w * (-b.com);
        Vec3 p = FromBt(origin);
        Quat r = FromBt(q);
        if (!IsFinite(p) || !IsFinite(r)) {
            Log::Error(Describe(*b.raw) +
                       ": the simulation diverged; the body is put back at rest.");
            // lastPos and lastRot still hold the last finite pose, since they are updated further
            // down, and the scene object is not touched.
            b.rb->setWorldTransform(BodyPoseFromObject(b));
            b.rb->setLinearVelocity(btVector3(0, 0, 0));
            b.rb->setAngularVelocity(btVector3(0, 0, 0));
            world.updateSingleAabb(b.rb.get());
            continue;
        }
        Transform& t = b.raw->Object().GetTransform();
        t.SetPositionAndRotation(p, r);
        // Read back rather than copied from p and r, because the transform may round what it
        // stores; PullBodies compares exactly and would see that as a move.
        b.lastPos = t.Position();
        b.lastRot = t.Rotation();
    }
}

}  // namespace furrow::physics_detail
