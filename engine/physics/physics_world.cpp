/*
 * Runs the Bullet world in fixed steps and keeps the records that tie components to it. WorldImpl
 * owns the records, while a component holds only a plain rec_ pointer, which must be cleared
 * whenever its record goes. The Add methods make a record but no Bullet object, so code using a
 * record has to allow for an unbuilt one. A step takes scene changes in, simulates, writes poses
 * back, and only then lets script callbacks run. PhysicsWorld wraps this and publishes itself
 * through currentWorld.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/log.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "engine/physics/physics_internal.h"

namespace furrow {
namespace physics_detail {
namespace {

PhysicsWorld* currentWorld = nullptr;
// With a step of 0.02 s each substep covers 0.005 s.
constexpr int kSubsteps = 4;

// Bullet calls this before each substep, so body triggers and wheels are worked out from the poses
// that substep starts with. The cast relies on the user info being the WorldImpl passed to
// setInternalTickCallback.
void PreTick(btDynamicsWorld* world, btScalar h) {
    auto* impl = static_cast<WorldImpl*>(world->getWorldUserInfo());
    impl->UpdateBodyTriggers();
    impl->SolveWheels(h);
}

}  // namespace

// Null when there is no current world, so callers test the result before using it.
WorldImpl* CurrentImpl() {
    return currentWorld ? &WorldImpl::Of(*currentWorld) : nullptr;
}

std::string Describe(const Component& c) {
    return c.TypeName() + " on \"" + c.Object().Path() + "\"";
}

// ---- life -------------------------------------------------------------------------------------

WorldImpl::WorldImpl(PhysicsWorld& o) : owner(o) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // The last argument selects the call before a tick instead of after it; this also stores the
    // user info that PreTick reads.
    world.setInternalTickCallback(&PreTick, this, true);
    world.getSolverInfo().m_numIterations = 10;
    // Penetration is always resolved by position correction, never by added velocity: a landing
    // body must not hop off the ground (and begin its collision a second time).
    world.getSolverInfo().m_splitImpulse = true;
    // Bullet compares this with the contact distance, which is negative in an overlap. At 0 even
    // an overlap of 0.001 m is corrected by position; a threshold of -0.04 would leave that one to
    // added velocity.
    world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    // Only awake bodies move, so only their bounds are refreshed each step. A static collider
    // that moves is rebuilt (new bounds on insertion); a body moved by a script has its bounds
    // refreshed where it is placed.
    world.setForceUpdateAllAabbs(false);
    // Room for a level's contacts from the start, so the first bumps of a drive do not allocate.
    lastPairs.reserve(64);
    nextPairs.reserve(64);
    entries.reserve(128);
    events.reserve(32);
}

// When PhysicsWorld's destructor has already detached everything, this second call finds empty
// lists and does nothing.
WorldImpl::~WorldImpl() {
    DetachAll();
}

// Joints go first because Bullet constraints refer to their bodies, and colliders go before the
// bodies they may be placed on. Clearing rec_ matters as much as freeing the records: a component
// that outlives the world would otherwise keep a dangling pointer.
void WorldImpl::DetachAll() {
    for (auto& j : joints) {
        RemoveJointConstraint(*j);
        j->raw->rec_ = nullptr;
    }
    joints.clear();
    for (auto& w : wheels) w->raw->rec_ = nullptr;
    wheels.clear();
    for (auto& c : colliders) {
        Unplace(*c);
        c->raw->rec_ = nullptr;
    }
    colliders.clear();
    for (auto& b : bodies) {
        RemoveBodyFromWorld(*b);
        b->raw->rec_ = nullptr;
    }
    bodies.clear();
    lastPairs.clear();
}

// ---- registration -----------------------------------------------------------------------------

void WorldImpl::AddBody(RigidBody& body) {
    assert(!body.rec_);
    auto rec = std::make_unique<BodyRec>();
    rec->body = Ref<RigidBody>(&body);
    rec->raw = &body;
    // The velocity and force setters test this copy, not the public isKinematic field, so writing
    // the field alone does not change how they behave at that moment.
    rec->kinematic = body.isKinematic;
    // The pointer stays good when the list grows, since the vector moves the unique_ptrs and not
    // the records.
    body.rec_ = rec.get();
    bodies.push_back(std::move(rec));
    topologyDirty = true;
}

// Cuts every link to the body before its record is freed. Joints, colliders and wheels stay
// registered without it, and the colliders are marked for building again.
void WorldImpl::RemoveBody(RigidBody& body) {
    BodyRec* b = body.rec_;
    if (!b) return;
    // Only the constraints go here; the joint records stay in the list.
    for (auto& j : joints) {
        if (j->a == b || j->b == b) RemoveJointConstraint(*j);
    }
    RemoveBodyFromWorld(*b);
    for (ColliderRec* c : b->children) {
        c->placed = false;
        c->body = nullptr;
        c->needsBuild = true;
    }
    // A trigger has a collision object of its own. Bullet keeps a plain pointer to it, so it must
    // leave the world before reset gives it up.
    for (ColliderRec* c : b->triggers) {
        if (c->object) world.removeCollisionObject(c->object.get());
        c->object.reset();
        c->placed = false;
        c->body = nullptr;
        c->needsBuild = true;
    }
    // Colliders placed neither as children nor triggers (not built yet) may still point here.
    for (auto& c : colliders) {
        if (c->body == b) {
            c->body = nullptr;
            c->needsBuild = true;
        }
    }
    // RemoveWheel follows w->body to erase itself from that body's list, so a stale pointer here
    // would reach a freed record.
    for (WheelRec* w : b->wheels) w->body = nullptr;
    if (b->raw) {
        // Keep the motion for a body that comes back (switched off and on again).
        body.pendingVelocity_ = b->rb ? FromBt(b->rb->getLinearVelocity()) : Vec3();
        body.pendingAngularVelocity_ = b->rb ? FromBt(b->rb->getAngularVelocity()) : Vec3();
    }
    body.rec_ = nullptr;
    // This frees b, so nothing after it may use the record.
    std::erase_if(bodies, [b](const std::unique_ptr<BodyRec>& r) { return r.get() == b; });
    topologyDirty = true;
}

void WorldImpl::AddCollider(Collider& collider) {
    assert(!collider.rec_);
    auto rec = std::make_unique<ColliderRec>();
    rec->collider = Ref<Collider>(&collider);
    rec->raw = &collider;
    collider.rec_ = rec.get();
    colliders.push_back(std::move(rec));
    topologyDirty = true;
}

void WorldImpl::RemoveCollider(Collider& collider) {
    ColliderRec* c = collider.rec_;
    if (!c) return;
    Unplace(*c);
    collider.rec_ = nullptr;
    std::erase_if(colliders, [c](const std::unique_ptr<ColliderRec>& r) { return r.get() == c; });
}

void WorldImpl::AddWheel(WheelCollider& wheel) {
    assert(!wheel.rec_);
    auto rec = std::make_unique<WheelRec>();
    rec->wheel = Ref<WheelCollider>(&wheel);
    rec->raw = &wheel;
    wheel.rec_ = rec.get();
    wheels.push_back(std::move(rec));
    topologyDirty = true;
}

void WorldImpl::RemoveWheel(WheelCollider& wheel) {
    WheelRec* w = wheel.rec_;
    if (!w) return;
    if (w->body) EraseValue(w->body->wheels, w);
    wheel.rec_ = nullptr;
    // No later step will update this wheel, so the last contact result would otherwise stay on it.
    wheel.grounded_ = false;
    std::erase_if(wheels, [w](const std::unique_ptr<WheelRec>& r) { return r.get() == w; });
}

void WorldImpl::AddJoint(HitchJoint& joint) {
    assert(!joint.rec_);
    auto rec = std::make_unique<JointRec>();
    rec->joint = Ref<HitchJoint>(&joint);
    rec->raw = &joint;
    joint.rec_ = rec.get();
    joints.push_back(std::move(rec));
}

void WorldImpl::RemoveJoint(HitchJoint& joint) {
    JointRec* j = joint.rec_;
    if (!j) return;
    RemoveJointConstraint(*j);
    joint.rec_ = nullptr;
    std::erase_if(joints, [j](const std::unique_ptr<JointRec>& r) { return r.get() == j; });
}

// ---- step -------------------------------------------------------------------------------------

void WorldImpl::Step(float dt) {
    // Written as a negated comparison so that NaN is refused along with zero and negative steps. A
    // refused step changes neither the step count nor the time.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    // Must come before PullBodies, which could otherwise take a blended display pose for a move
    // made by a script and teleport the body.
    RestoreDisplayed();
    PullBodies();
    Flush();
    UpdateBodyTriggers();
    // The slightly short substep leaves dt · 1e-5 over in Bullet's clock on each step. After about
    // 25,000 steps that adds up to a fifth substep, which the limit of four drops.
    substep = dt / kSubsteps;
    // A hair under dt / 4 so rounding never leaves a step short of its fourth substep.
    world.stepSimulation(dt, kSubsteps, substep * (1 - 1e-5f));
    // Poses, step count and time are all brought up to date before Dispatch, so callbacks see the
    // finished step.
    PushBodies();
    ++stepCount;
    simulatedTime += dt;
    if (Engine::HasCurrent()) {
        double now = Engine::Current().TimeData().gameTime;
        // Interpolation uses the gap between game time and simulated time, so the two must not
        // drift apart. With dt = 0.02 a lag of up to 0.16 s is kept; a lag of 0.2 s, or running
        // ahead, snaps to game time.
        if (simulatedTime > now + 1e-6 || now - simulatedTime > 8.0 * dt) simulatedTime = now;
    }
    CollectPairs();
    // Stays last because callbacks may destroy bodies and colliders, and nothing after it in the
    // step touches a record.
    Dispatch();
}

}  // namespace physics_detail

// ---- PhysicsWorld -------------------------------------------------------------------------------

using namespace physics_detail;

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<WorldImpl>(*this)) {
    currentWorld = this;
    // Without an engine there are no components to pick up and no frame hook, but the world can
    // still be stepped.
    if (!Engine::HasCurrent()) return;
    Engine& engine = Engine::Current();
    WorldImpl* impl = impl_.get();
    // The hook holds a plain pointer to the impl, so the destructor has to remove it.
    impl->frameHook = engine.AddFrameBeginHook([impl](float) { impl->RestoreDisplayed(); });
    // Components enabled before the world existed join now.
    engine.ForEachObject([&](SceneObject& o) {
        if (!o.IsActiveInHierarchy()) return;
        for (auto& c : o.Components()) {
            auto* s = dynamic_cast<Script*>(c.get());
            // Components not yet enabled or created are passed over here and join through their
            // own enabling. Those taken must not hold a record yet, as the Add methods assert.
            if (!s || !s->IsEnabled() || !s->HasCreated()) continue;
            if (auto* b = dynamic_cast<RigidBody*>(s))
                impl->AddBody(*b);
            else if (auto* col = dynamic_cast<Collider*>(s))
                impl->AddCollider(*col);
            else if (auto* w = dynamic_cast<WheelCollider*>(s))
                impl->AddWheel(*w);
            else if (auto* j = dynamic_cast<HitchJoint*>(s))
                impl->AddJoint(*j);
        }
    });
}

PhysicsWorld::~PhysicsWorld() {
    if (impl_->frameHook && Engine::HasCurrent())
        Engine::Current().RemoveFrameBeginHook(impl_->frameHook);
    // Done while the impl is still alive, so that components which outlive the world find rec_
    // null and do not try to leave it later.
    impl_->DetachAll();
    if (currentWorld == this) currentWorld = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
    return currentWorld;
}

Vec3 PhysicsWorld::Gravity() const {
    return FromBt(impl_->world.getGravity());
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
    if (!IsFinite(gravity)) {
        Log::Warning("Ignored a non-finite gravity.");
        return;
    }
    impl_->world.setGravity(ToBt(gravity));
    // Bullet does not move sleeping bodies, so a crate at rest has to be woken before it can move
    // at all.
    for (auto& b : impl_->bodies) {
        if (b->rb) b->rb->activate(true);
    }
}

void PhysicsWorld::Step(float seconds) {
    impl_->Step(seconds);
}

double PhysicsWorld::SimulatedTime() const {
    return impl_->simulatedTime;
}
int PhysicsWorld::StepCount() const {
    return impl_->stepCount;
}

}  // namespace furrow
