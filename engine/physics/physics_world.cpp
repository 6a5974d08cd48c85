#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/engine_internal.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "engine/physics/physics_internal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace furrow {
namespace physics_detail {
namespace {

PhysicsWorld* currentWorld = nullptr;
constexpr int kSubsteps = 4;
// A manifold point this close (or penetrating) starts a contact or an overlap; the pair then
// lasts while Bullet keeps any point for it (up to its breaking distance), so resting contacts
// that jitter around zero do not begin again and again.
constexpr float kTouchDistance = 0.001f;

void PreTick(btDynamicsWorld* world, btScalar h) {
    auto* impl = static_cast<WorldImpl*>(world->getWorldUserInfo());
    impl->UpdateBodyTriggers();
    impl->SolveWheels(h);
}

std::string Describe(const Component& c) {
    return c.TypeName() + " on \"" + c.Object().Path() + "\"";
}

float Positive(float v, float fallback, const Component& c, const char* field) {
    if (std::isfinite(v) && v > 0) return v;
    Log::Warning(Describe(c) + ": " + field + " must be positive, got " + std::to_string(v) + "; using " +
                 std::to_string(fallback) + ".");
    return fallback;
}

template <class V>
void EraseValue(std::vector<V>& list, const V& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

WorldImpl* CurrentImpl() { return currentWorld ? &currentWorld->Internal() : nullptr; }

// ---- life -------------------------------------------------------------------------------------

WorldImpl::WorldImpl(PhysicsWorld& o) : owner(o) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setInternalTickCallback(&PreTick, this, true);
    world.getSolverInfo().m_numIterations = 10;
    // Penetration is always resolved by position correction, never by added velocity: a landing
    // body must not hop off the ground (and begin its collision a second time).
    world.getSolverInfo().m_splitImpulse = true;
    world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    // Only awake bodies move, so only their bounds are refreshed each step. A static collider
    // that moves is rebuilt (new bounds on insertion); a body moved by a script has its bounds
    // refreshed where it is placed.
    world.setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() { DetachAll(); }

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
    rec->kinematic = body.isKinematic;
    body.rec_ = rec.get();
    bodies.push_back(std::move(rec));
    topologyDirty = true;
}

void WorldImpl::RemoveBody(RigidBody& body) {
    BodyRec* b = body.rec_;
    if (!b) return;
    for (auto& j : joints) {
        if (j->a == b || j->b == b) RemoveJointConstraint(*j);
    }
    RemoveBodyFromWorld(*b);
    for (ColliderRec* c : b->children) {
        c->placed = false;
        c->body = nullptr;
        c->needsBuild = true;
    }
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
    for (WheelRec* w : b->wheels) w->body = nullptr;
    if (b->raw) {
        // Keep the motion for a body that comes back (switched off and on again).
        body.pendingVelocity_ = b->rb ? FromBt(b->rb->getLinearVelocity()) : Vec3();
        body.pendingAngularVelocity_ = b->rb ? FromBt(b->rb->getAngularVelocity()) : Vec3();
    }
    body.rec_ = nullptr;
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

// ---- placement --------------------------------------------------------------------------------

BodyRec* WorldImpl::FindOwner(Component& c) const {
    for (Transform* t = &c.Object().GetTransform(); t; t = t->Parent()) {
        for (auto& comp : t->Object().Components()) {
            auto* rb = dynamic_cast<RigidBody*>(comp.get());
            if (rb && rb->rec_) return rb->rec_;
        }
    }
    return nullptr;
}

void WorldImpl::ComputeSignature(ColliderRec& c, std::array<float, 12>& s) const {
    s.fill(0);
    Collider& col = *c.raw;
    const ColliderShape kind = col.ShapeKind();
    s[0] = static_cast<float>(kind);
    s[1] = col.isTrigger ? 1.f : 0.f;
    s[2] = col.friction;
    s[3] = col.bounciness;
    switch (kind) {
        case ColliderShape::Box: {
            auto& b = static_cast<BoxCollider&>(col);
            s[4] = b.center.x, s[5] = b.center.y, s[6] = b.center.z;
            s[7] = b.size.x, s[8] = b.size.y, s[9] = b.size.z;
            break;
        }
        case ColliderShape::Sphere: {
            auto& b = static_cast<SphereCollider&>(col);
            s[4] = b.center.x, s[5] = b.center.y, s[6] = b.center.z, s[7] = b.radius;
            break;
        }
        case ColliderShape::Capsule: {
            auto& b = static_cast<CapsuleCollider&>(col);
            s[4] = b.center.x, s[5] = b.center.y, s[6] = b.center.z;
            s[7] = b.radius, s[8] = b.height, s[9] = static_cast<float>(b.direction);
            break;
        }
        case ColliderShape::Mesh: {
            auto& m = static_cast<MeshCollider&>(col);
            s[7] = m.convex ? 1.f : 0.f;
            Mesh* mesh = m.mesh.Get();
            auto bits = reinterpret_cast<uintptr_t>(mesh);
            s[8] = static_cast<float>(bits & 0xffffff);
            s[9] = static_cast<float>((bits >> 24) & 0xffffff);
            s[10] = mesh ? static_cast<float>(mesh->Version()) : 0.f;
            break;
        }
        case ColliderShape::Terrain: {
            auto* t = col.Object().GetComponent<Terrain>();
            s[7] = t ? static_cast<float>(t->Data().LayoutVersion()) : -1.f;
            auto bits = reinterpret_cast<uintptr_t>(t ? t->SharedData().get() : nullptr);
            s[8] = static_cast<float>(bits & 0xffffff);
            s[9] = static_cast<float>((bits >> 24) & 0xffffff);
            Vec3 sz = t ? t->Data().Size() : Vec3();
            s[4] = sz.x, s[5] = sz.y, s[6] = sz.z;
            break;
        }
    }
    // NaN never equals itself; keep a stable signature so a bad value is logged once per change.
    for (float& v : s) {
        if (std::isnan(v)) v = -1e30f;
    }
}

bool WorldImpl::BuildShape(ColliderRec& c) {
    Collider& col = *c.raw;
    Transform& t = col.Object().GetTransform();
    Vec3 ls = t.LossyScale();
    Vec3 s{std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)};
    c.shape.reset();
    c.meshArray.reset();
    c.terrain.reset();
    c.meshKeep.reset();
    c.trigger = col.isTrigger;
    switch (col.ShapeKind()) {
        case ColliderShape::Box: {
            auto& b = static_cast<BoxCollider&>(col);
            Vec3 half = Scale(b.size, s) * 0.5f;
            bool bad = false;
            for (int i = 0; i < 3; ++i) {
                if (!(std::isfinite(half[i]) && half[i] > 0)) {
                    half[i] = 0.0005f;
                    bad = true;
                }
            }
            if (bad) Log::Warning(Describe(col) + ": size must be positive on every axis; clamped to 1 mm.");
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin lies inside the box (its outer size stays); thin boxes need a thin one.
            float minHalf = std::min(half.x, std::min(half.y, half.z));
            box->setMargin(std::min(0.04f, 0.2f * minHalf));
            c.shape = std::move(box);
            break;
        }
        case ColliderShape::Sphere: {
            auto& b = static_cast<SphereCollider&>(col);
            float r = Positive(b.radius, 0.001f, col, "radius") * std::max(s.x, std::max(s.y, s.z));
            c.shape = std::make_unique<btSphereShape>(std::max(r, 1e-4f));
            break;
        }
        case ColliderShape::Capsule: {
            auto& b = static_cast<CapsuleCollider&>(col);
            int dir = b.direction;
            if (dir < 0 || dir > 2) {
                Log::Warning(Describe(col) + ": direction must be 0, 1 or 2, got " + std::to_string(dir) + "; using 1.");
                dir = 1;
            }
            float across = dir == 0 ? std::max(s.y, s.z) : dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            float r = std::max(Positive(b.radius, 0.001f, col, "radius") * across, 1e-4f);
            float h = Positive(b.height, 2 * b.radius, col, "height") * s[dir];
            float cyl = std::max(0.f, h - 2 * r);
            if (dir == 0) c.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (dir == 1) c.shape = std::make_unique<btCapsuleShape>(r, cyl);
            else c.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            break;
        }
        case ColliderShape::Mesh: {
            auto& m = static_cast<MeshCollider&>(col);
            std::shared_ptr<Mesh> mesh = m.mesh.Shared();
            if (!mesh || mesh->positions.empty()) {
                Log::Warning(Describe(col) + " has no mesh; it is left out of the world.");
                return false;
            }
            c.meshKeep = mesh;
            bool hull = m.convex || c.body;
            if (!m.convex && c.body)
                Log::Warning(Describe(col) + ": a non-convex mesh on a moving body is used as its convex hull.");
            if (hull) {
                auto shape = std::make_unique<btConvexHullShape>();
                for (Vec3 p : mesh->positions) {
                    if (IsFinite(p)) shape->addPoint(ToBt(Scale(p, ls)), false);
                }
                // The cached bounds take the margin in force when they are computed.
                shape->setMargin(0.01f);
                shape->recalcLocalAabb();
                c.shape = std::move(shape);
            } else {
                size_t nv = mesh->positions.size();
                size_t nt = mesh->indices.size() / 3;
                c.vertices.clear();
                c.indices.clear();
                for (Vec3 p : mesh->positions) {
                    Vec3 q = IsFinite(p) ? Scale(p, ls) : Vec3();
                    c.vertices.push_back(q.x);
                    c.vertices.push_back(q.y);
                    c.vertices.push_back(q.z);
                }
                for (size_t i = 0; i < nt * 3; ++i) {
                    if (mesh->indices[i] >= nv) {
                        Log::Warning(Describe(col) + ": mesh index out of range; the triangle is dropped.");
                        c.indices.resize(c.indices.size() - c.indices.size() % 3);
                        i = (i / 3) * 3 + 2;
                        continue;
                    }
                    c.indices.push_back(static_cast<int>(mesh->indices[i]));
                }
                c.indices.resize(c.indices.size() - c.indices.size() % 3);
                if (c.indices.empty()) {
                    Log::Warning(Describe(col) + ": mesh has no triangles; it is left out of the world.");
                    return false;
                }
                c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(c.indices.size() / 3), c.indices.data(), 3 * static_cast<int>(sizeof(int)),
                    static_cast<int>(nv), c.vertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
                c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
            }
            break;
        }
        case ColliderShape::Terrain: {
            auto* terrain = col.Object().GetComponent<Terrain>();
            if (!terrain) {
                Log::Warning(Describe(col) + " needs a Terrain on the same object; it is left out of the world.");
                return false;
            }
            if (c.body) {
                Log::Warning(Describe(col) + ": terrain colliders are static only; it is left out of the world.");
                return false;
            }
            c.terrain = terrain->SharedData();
            TerrainData& d = *c.terrain;
            int res = d.HeightmapResolution();
            Vec3 size = d.Size();
            auto shape = std::make_unique<btHeightfieldTerrainShape>(res, res, d.Heights().data(), 0.f, 1.f, 1, false);
            shape->setLocalScaling(btVector3(size.x / static_cast<float>(res - 1), size.y, size.z / static_cast<float>(res - 1)));
            c.terrainHeights = d.HeightsVersion();
            c.shape = std::move(shape);
            break;
        }
    }
    return c.shape != nullptr;
}

btTransform WorldImpl::ColliderPlacement(ColliderRec& c) const {
    Collider& col = *c.raw;
    Transform& t = col.Object().GetTransform();
    Vec3 pos = t.Position();
    Quat rot = t.Rotation();
    Vec3 offset;
    switch (col.ShapeKind()) {
        case ColliderShape::Box: offset = static_cast<BoxCollider&>(col).center; break;
        case ColliderShape::Sphere: offset = static_cast<SphereCollider&>(col).center; break;
        case ColliderShape::Capsule: offset = static_cast<CapsuleCollider&>(col).center; break;
        default: break;
    }
    if (col.ShapeKind() == ColliderShape::Terrain) {
        // The height field is centred on its bounds; the terrain's origin is its corner.
        Vec3 size = c.terrain ? c.terrain->Size() : Vec3();
        pos = pos + size * 0.5f;
        rot = Quat::Identity();
    } else if (offset != Vec3()) {
        if (!IsFinite(offset)) offset = Vec3();
        pos = pos + rot * Scale(offset, t.LossyScale());
    }
    if (!c.body) return ToBt(pos, rot);
    // Relative to the body object's transform as it is now (the scene graph keeps the two
    // consistent, whatever moved since the last step).
    const Transform& bt = c.body->raw->Object().GetTransform();
    Quat inv = bt.Rotation().Inverse();
    return ToBt(inv * (pos - bt.Position()), inv * rot);
}

void WorldImpl::Place(ColliderRec& c) {
    Collider& col = *c.raw;
    c.local = ColliderPlacement(c);
    c.transformVersion = col.Object().GetTransform().Version();
    if (!c.body) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionShape(c.shape.get());
        c.object->setWorldTransform(c.local);
        c.object->setFriction(col.friction);
        c.object->setRestitution(col.bounciness);
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kUserCollider);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        c.object->setCollisionFlags(flags);
        // Static ground and walls rest like Bullet's static bodies do (their bounds are not
        // refreshed every step); triggers stay awake so a body resting in one stays inside it.
        if (!c.trigger) c.object->setActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(c.object.get(), c.trigger ? kGroupStaticTrigger : kGroupStatic,
                                 kGroupBody | kGroupBodyTrigger);
    } else if (c.trigger) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionShape(c.shape.get());
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kUserCollider);
        c.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c.object->setActivationState(DISABLE_DEACTIVATION);
        const Transform& bt = c.body->raw->Object().GetTransform();
        c.object->setWorldTransform(ToBt(bt.Position(), bt.Rotation()) * c.local);
        world.addCollisionObject(c.object.get(), kGroupBodyTrigger,
                                 kGroupBody | kGroupStatic | kGroupStaticTrigger | kGroupBodyTrigger);
        c.body->triggers.push_back(&c);
        c.body->shapeDirty = true;  // to exclude its own body
    } else {
        c.body->children.push_back(&c);
        c.body->shapeDirty = true;
    }
    c.placed = true;
}

void WorldImpl::Unplace(ColliderRec& c) {
    if (!c.placed) return;
    if (c.object) {
        world.removeCollisionObject(c.object.get());
        c.object.reset();
    }
    if (c.body) {
        EraseValue(c.body->children, &c);
        EraseValue(c.body->triggers, &c);
        c.body->shapeDirty = true;
    }
    c.placed = false;
}

btTransform WorldImpl::BodyPoseFromObject(BodyRec& b) const {
    btTransform t = ToBt(b.lastPos, b.lastRot);
    t.setOrigin(t * b.com);
    return t;
}

int WorldImpl::BodyGroup(const BodyRec&) const { return kGroupBody; }
int WorldImpl::BodyMask(const BodyRec& b) const {
    // Kinematic bodies meet no static geometry except triggers.
    return b.kinematic ? (kGroupBody | kGroupBodyTrigger | kGroupStaticTrigger) : -1;
}

void WorldImpl::RemoveBodyFromWorld(BodyRec& b) {
    if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
    b.inWorld = false;
}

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
        t.setOrigin(t.getOrigin() - b.com);
        compound->addChildShape(t, ch->shape.get());
    }
    btCollisionShape* shape = b.children.empty() ? static_cast<btCollisionShape*>(&b.empty) : compound.get();
    if (!b.rb) {
        Transform& t = r.Object().GetTransform();
        b.lastPos = b.prevPos = t.Position();
        b.lastRot = b.prevRot = t.Rotation();
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, btVector3(1, 1, 1));
        b.rb = std::make_unique<btRigidBody>(info);
        b.rb->setUserPointer(&b);
        b.rb->setUserIndex(kUserBody);
        b.rb->setSleepingThresholds(0.05f, 0.05f);
        b.rb->setWorldTransform(BodyPoseFromObject(b));
        b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
        b.rb->setLinearVelocity(ToBt(r.pendingVelocity_));
        b.rb->setAngularVelocity(ToBt(r.pendingAngularVelocity_));
        r.pendingVelocity_ = r.pendingAngularVelocity_ = Vec3();
    } else {
        b.rb->setCollisionShape(shape);
        b.rb->setWorldTransform(BodyPoseFromObject(b));
        b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    }
    b.compound = std::move(compound);
    for (ColliderRec* ch : b.children) {
        b.rb->setFriction(ch->raw->friction);
        b.rb->setRestitution(ch->raw->bounciness);
        break;
    }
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

void WorldImpl::ApplyBodyParams(BodyRec& b, bool force) {
    RigidBody& r = *b.raw;
    btRigidBody& rb = *b.rb;
    if (force || r.mass != b.mass) {
        b.mass = r.mass;
        float m = r.mass;
        if (!(std::isfinite(m) && m > 0)) {
            Log::Warning(Describe(r) + ": mass must be positive, got " + std::to_string(m) + "; using 1e-3.");
            m = 1e-3f;
        }
        if (b.kinematic) {
            rb.setMassProps(0, btVector3(0, 0, 0));
        } else {
            btVector3 inertia(0.1f * m, 0.1f * m, 0.1f * m);
            if (!b.children.empty()) b.compound->calculateLocalInertia(m, inertia);
            rb.setMassProps(m, inertia);
        }
        rb.updateInertiaTensor();
        force = true;
    }
    if (force || r.drag != b.drag || r.angularDrag != b.angularDrag) {
        b.drag = r.drag;
        b.angularDrag = r.angularDrag;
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
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    }
}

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
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    if (!kinematic) rb.activate(true);
    if (wasIn) {
        world.addRigidBody(&rb, BodyGroup(b), BodyMask(b));
        b.inWorld = true;
    }
}

void WorldImpl::RemoveJointConstraint(JointRec& j) {
    if (j.constraint) {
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
    if (other && (!b || !b->inWorld)) return;
    if (b == a) return;

    auto limit = [&](float deg, const char* name) {
        if (!std::isfinite(deg) || deg < 0) {
            Log::Warning(Describe(h) + ": " + name + " must be 0 or more degrees; using 0.");
            return 0.f;
        }
        return std::min(deg, 179.f) * kDeg2Rad;
    };
    // Frames: anchors in each body's centre-of-mass frame, axes along body A's object axes.
    Vec3 worldA = h.Object().GetTransform().TransformPoint(IsFinite(h.anchor) ? h.anchor : Vec3());
    btTransform poseA = a->rb->getWorldTransform();
    btTransform frameA(btQuaternion::getIdentity(), poseA.inverse() * ToBt(worldA));
    Quat rotA = a->lastRot;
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
    float pitch = limit(h.pitchLimit, "pitchLimit"), yaw = limit(h.yawLimit, "yawLimit"), roll = limit(h.rollLimit, "rollLimit");
    c->setAngularLowerLimit(btVector3(-pitch, -yaw, -roll));
    c->setAngularUpperLimit(btVector3(pitch, yaw, roll));
    c->setOverrideNumSolverIterations(std::max(1, static_cast<int>(h.solverIterations)));
    world.addConstraint(c.get(), !h.enableCollision);
    a->rb->activate(true);
    if (b) b->rb->activate(true);
    j.constraint = std::move(c);
    j.a = a;
    j.b = b;
}

// ---- sync -------------------------------------------------------------------------------------

void WorldImpl::Flush() {
    if (topologyDirty) {
        topologyDirty = false;
        for (auto& c : colliders) {
            BodyRec* ownerBody = FindOwner(*c->raw);
            if (ownerBody != c->body || !c->placed) {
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
                bool onBodyObject = c.body && &c.body->raw->Object() == &c.raw->Object();
                if (!onBodyObject && t.Version() != c.transformVersion) {
                    // Moved: a new place (static or in its body), and a new shape if rescaled.
                    c.transformVersion = t.Version();
                    c.needsBuild = true;
                }
                if (c.terrain && c.terrain->HeightsVersion() != c.terrainHeights) {
                    c.terrainHeights = c.terrain->HeightsVersion();
                    // Cached contacts stay put in the height field's frame and would hold bodies
                    // at the old heights: drop them, and wake what rests on the changed ground.
                    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c.object->getBroadphaseHandle(),
                                                                              &dispatcher);
                    btVector3 lo, hi;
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
        if (c.needsBuild) {
            Unplace(c);
            ComputeSignature(c, c.signature);
            c.needsBuild = false;
            if (BuildShape(c)) Place(c);
        }
    }
    for (auto& b : bodies) {
        if (b->shapeDirty || !b->inWorld) RebuildBody(*b);
    }
    for (auto& j : joints) {
        if (!j->constraint) BuildJoint(*j);
    }
}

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
        if (r.isKinematic != b.kinematic) SetKinematic(b, r.isKinematic);
        if (r.centerOfMass != b.comField) b.shapeDirty = true;
        Transform& t = r.Object().GetTransform();
        Vec3 p = t.Position();
        Quat q = t.Rotation();
        if (p != b.lastPos || q != b.lastRot) {
            if (!IsFinite(p) || !IsFinite(q)) {
                Log::Warning(Describe(r) + ": its object was moved to a non-finite pose; the move is ignored.");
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
        objectPose.setOrigin(objectPose * (-b.com));
        for (ColliderRec* tr : b.triggers) {
            if (tr->object) tr->object->setWorldTransform(objectPose * tr->local);
        }
    }
}

void WorldImpl::PushBodies() {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.inWorld || b.kinematic || !b.rb->isActive()) continue;
        btTransform w = b.rb->getWorldTransform();
        btQuaternion q = w.getRotation();
        btVector3 origin = w * (-b.com);
        Vec3 p = FromBt(origin);
        Quat r = FromBt(q);
        if (!IsFinite(p) || !IsFinite(r)) {
            Log::Error(Describe(*b.raw) + ": the simulation diverged; the body is put back at rest.");
            b.rb->setWorldTransform(BodyPoseFromObject(b));
            b.rb->setLinearVelocity(btVector3(0, 0, 0));
            b.rb->setAngularVelocity(btVector3(0, 0, 0));
            world.updateSingleAabb(b.rb.get());
            continue;
        }
        Transform& t = b.raw->Object().GetTransform();
        t.SetPositionAndRotation(p, r);
        b.lastPos = t.Position();
        b.lastRot = t.Rotation();
    }
}

void WorldImpl::Step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    RestoreDisplayed();
    PullBodies();
    Flush();
    UpdateBodyTriggers();
    substep = dt / kSubsteps;
    // A hair under dt / 4 so rounding never leaves a step short of its fourth substep.
    world.stepSimulation(dt, kSubsteps, substep * (1 - 1e-5f));
    PushBodies();
    ++stepCount;
    simulatedTime += dt;
    if (Engine::HasCurrent()) {
        double now = Engine::Current().TimeData().gameTime;
        if (simulatedTime > now + 1e-6 || now - simulatedTime > 8.0 * dt) simulatedTime = now;
    }
    CollectPairs();
    Dispatch();
}

// ---- events -----------------------------------------------------------------------------------

ColliderRec* WorldImpl::ResolveCollider(const btCollisionObject* co, int childIndex) const {
    if (co->getUserIndex() == kUserCollider) return static_cast<ColliderRec*>(co->getUserPointer());
    if (co->getUserIndex() != kUserBody) return nullptr;
    auto* b = static_cast<BodyRec*>(co->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size())) return b->children[childIndex];
    return b->children.size() == 1 ? b->children[0] : nullptr;
}

void WorldImpl::CollectPairs() {
    entries.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            ColliderRec* c0 = ResolveCollider(m->getBody0(), pt.m_index0);
            ColliderRec* c1 = ResolveCollider(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->body && c0->body == c1->body) continue;
            if (c0->trigger || c1->trigger) {
                if (!c0->body && !c1->body) continue;
            } else {
                bool dyn0 = c0->body && !c0->body->kinematic, dyn1 = c1->body && !c1->body->kinematic;
                if (!dyn0 && !dyn1) continue;
            }
            uint64_t id0 = c0->collider.RawId(), id1 = c1->collider.RawId();
            bool swapped = id1 < id0;
            PairEntry e{swapped ? id1 : id0, swapped ? id0 : id1, swapped ? c1 : c0, swapped ? c0 : c1, i, p, swapped,
                        pt.getDistance() <= kTouchDistance};
            entries.push_back(e);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const PairEntry& a, const PairEntry& b) {
        return a.key0 != b.key0 ? a.key0 < b.key0 : a.key1 < b.key1;
    });
    nextPairs.clear();
    events.clear();
    auto pointVelocity = [](const ColliderRec* c, const btVector3& p) {
        if (!c->body) return Vec3();
        const BodyRec& b = *c->body;
        return FromBt(b.preLin + b.preAng.cross(p - b.preCom));
    };
    for (size_t i = 0; i < entries.size();) {
        size_t end = i;
        bool touching = false;
        while (end < entries.size() && entries[end].key0 == entries[i].key0 && entries[end].key1 == entries[i].key1) {
            touching |= entries[end].touching;
            ++end;
        }
        const PairEntry& e = entries[i];
        PairKey key{e.key0, e.key1, e.c0->trigger || e.c1->trigger};
        auto it = std::lower_bound(lastPairs.begin(), lastPairs.end(), key,
                                   [](const LivePair& a, const PairKey& k) { return a.key < k; });
        bool wasLive = it != lastPairs.end() && it->key == key;
        if (wasLive || touching) {
            LivePair lp{key, e.c0->collider, e.c1->collider, {}, {}};
            if (e.c0->body) lp.bodyA = e.c0->body->body;
            if (e.c1->body) lp.bodyB = e.c1->body->body;
            nextPairs.push_back(lp);
            if (!wasLive) {
                PhysicsEvent ev;
                ev.kind = key.trigger ? PhysicsEvent::TriggerEnter : PhysicsEvent::CollisionBegin;
                ev.a = lp.a;
                ev.b = lp.b;
                ev.bodyA = lp.bodyA;
                ev.bodyB = lp.bodyB;
                if (!key.trigger) {
                    btVector3 first(0, 0, 0);
                    bool haveFirst = false;
                    for (size_t k = i; k < end; ++k) {
                        const PairEntry& pe = entries[k];
                        const btManifoldPoint& pt =
                            dispatcher.getManifoldByIndexInternal(pe.manifold)->getContactPoint(pe.point);
                        btVector3 mid = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
                        // Bullet's normal points from body1 to body0; ours from b to a.
                        btVector3 nrm = pe.swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
                        ev.contacts.push_back({FromBt(mid), FromBt(nrm), pt.getDistance()});
                        if (!haveFirst) {
                            first = mid;
                            haveFirst = true;
                        }
                    }
                    ev.velA = pointVelocity(e.c0, first);
                    ev.velB = pointVelocity(e.c1, first);
                }
                events.push_back(std::move(ev));
            }
        }
        i = end;
    }
    // Ended overlaps; pairs whose collider left the world end silently.
    size_t j = 0;
    for (const LivePair& old : lastPairs) {
        while (j < nextPairs.size() && nextPairs[j].key < old.key) ++j;
        if (j < nextPairs.size() && nextPairs[j].key == old.key) continue;
        if (!old.key.trigger) continue;
        Collider* a = old.a.Get();
        Collider* b = old.b.Get();
        if (!a || !b || !a->IsSimulated() || !b->IsSimulated()) continue;
        PhysicsEvent ev;
        ev.kind = PhysicsEvent::TriggerExit;
        ev.a = old.a;
        ev.b = old.b;
        ev.bodyA = old.bodyA;
        ev.bodyB = old.bodyB;
        events.push_back(std::move(ev));
    }
    std::swap(lastPairs, nextPairs);
}

void WorldImpl::Dispatch() {
    if (!Engine::HasCurrent() || events.empty()) return;
    EngineInternal engine = EngineInternal::Current();
    // Both colliders must still be in the world for an event to go out: one that was destroyed or
    // switched off by an earlier callback of this pass takes its remaining events with it.
    auto live = [](const Ref<Collider>& r) {
        Collider* c = r.Get();
        return c && c->IsSimulated() ? c : nullptr;
    };
    auto sendTrigger = [&](bool enter, const Ref<Collider>& self, const Ref<RigidBody>& selfBody,
                           const Ref<Collider>& other) {
        Collider* s = live(self);
        Collider* o = live(other);
        if (!s || !o) return;
        SceneObject* objectRef = &s->Object();
        Ref<SceneObject> selfObject(objectRef);
        if (enter) engine.DispatchTriggerEnter(*objectRef, *o);
        else engine.DispatchTriggerExit(*objectRef, *o);
        RigidBody* body = selfBody.Get();
        s = live(self);
        o = live(other);
        if (!s || !o || !body) return;
        SceneObject* bodyObject = &body->Object();
        if (bodyObject == selfObject.Get()) return;
        if (enter) engine.DispatchTriggerEnter(*bodyObject, *o);
        else engine.DispatchTriggerExit(*bodyObject, *o);
    };
    auto sendCollision = [&](const PhysicsEvent& ev, bool sideA) {
        const Ref<Collider>& self = sideA ? ev.a : ev.b;
        const Ref<Collider>& other = sideA ? ev.b : ev.a;
        const Ref<RigidBody>& selfBody = sideA ? ev.bodyA : ev.bodyB;
        const Ref<RigidBody>& otherBody = sideA ? ev.bodyB : ev.bodyA;
        Collision col;
        col.contacts = ev.contacts;
        if (!sideA) {
            for (auto& c : col.contacts) c.normal = -c.normal;
        }
        col.relativeVelocity = sideA ? ev.velB - ev.velA : ev.velA - ev.velB;
        auto fill = [&]() -> Collider* {
            Collider* s = live(self);
            Collider* o = live(other);
            if (!s || !o) return nullptr;
            col.collider = o;
            col.rigidbody = otherBody.Get();
            col.object = col.rigidbody ? &col.rigidbody->Object() : &o->Object();
            return s;
        };
        Collider* s = fill();
        if (!s) return;
        SceneObject* selfObject = &s->Object();
        engine.DispatchCollisionBegin(*selfObject, col);
        RigidBody* body = selfBody.Get();
        s = fill();
        if (!s || !body || &body->Object() == &s->Object()) return;
        engine.DispatchCollisionBegin(body->Object(), col);
    };
    for (size_t i = 0; i < events.size(); ++i) {
        const PhysicsEvent& ev = events[i];
        switch (ev.kind) {
            case PhysicsEvent::TriggerEnter:
            case PhysicsEvent::TriggerExit: {
                bool enter = ev.kind == PhysicsEvent::TriggerEnter;
                sendTrigger(enter, ev.a, ev.bodyA, ev.b);
                sendTrigger(enter, ev.b, ev.bodyB, ev.a);
                break;
            }
            case PhysicsEvent::CollisionBegin:
                sendCollision(ev, true);
                sendCollision(ev, false);
                break;
        }
    }
    events.clear();
}

// ---- queries ----------------------------------------------------------------------------------

namespace {
struct RayCallback : btCollisionWorld::RayResultCallback {
    const WorldImpl& impl;
    uint32_t mask;
    bool hitTriggers;
    const btCollisionObject* ignore;
    WorldImpl::RayResult result;

    RayCallback(const WorldImpl& w, uint32_t m, bool t, const btCollisionObject* ig)
        : impl(w), mask(m), hitTriggers(t), ignore(ig) {
        m_collisionFilterGroup = kGroupBody;
        m_collisionFilterMask = -1;
        // Mesh and terrain surfaces are one-sided, as they are drawn: a ray that starts under
        // the ground (a vehicle's origin sits at its wheels' contact) does not hit it from below.
        m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool Accept(const ColliderRec* c) const {
        if (!c) return false;
        if (c->trigger && !hitTriggers) return false;
        Collider* col = c->collider.Get();
        if (!col) return false;
        int layer = col->Object().Layer();
        if (layer < 0 || layer > 31) return false;
        return (mask >> layer) & 1u;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!RayResultCallback::needsCollision(proxy)) return false;
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (co == ignore) return false;
        if (co->getUserIndex() == kUserCollider) return Accept(static_cast<const ColliderRec*>(co->getUserPointer()));
        return co->getUserIndex() == kUserBody;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = impl.ResolveCollider(r.m_collisionObject, child);
        if (!Accept(c)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        result.hit = true;
        result.fraction = r.m_hitFraction;
        result.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        result.object = r.m_collisionObject;
        result.collider = c;
        return r.m_hitFraction;
    }
};
}  // namespace

WorldImpl::RayResult WorldImpl::CastRay(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers,
                                        const btCollisionObject* ignore) {
    RayCallback cb(*this, mask, hitTriggers, ignore);
    world.rayTest(from, to, cb);
    if (cb.result.hit) {
        cb.result.point = from.lerp(to, cb.result.fraction);
        cb.result.normal.safeNormalize();
    }
    return cb.result;
}

namespace {
// Room kept round everything in the world when a cast is cut to it.
constexpr double kQueryMargin = 1;

// Cuts the segment from-to to the box lo-hi, false when it misses the box. The ends may lie 1e38
// apart, so a cut point takes the box's face exactly on the axis that made the cut, and is
// measured from the nearer end on the others (t from `from`, u = 1 − t from `to`, each worked
// out on its own).
bool ClipSegment(Vec3 from, Vec3 to, const btVector3& lo, const btVector3& hi, Vec3& a, Vec3& b) {
    double t0 = 0, u0 = 1, t1 = 1, u1 = 0, face0 = 0, face1 = 0;
    int axis0 = -1, axis1 = -1;
    for (int i = 0; i < 3; ++i) {
        const double f = from[i], e = to[i], d = e - f;
        const double l = lo[i] - kQueryMargin, h = hi[i] + kQueryMargin;
        if (d == 0) {
            if (f < l || f > h) return false;
            continue;
        }
        const double enter = d > 0 ? l : h, leave = d > 0 ? h : l;
        const double tIn = (enter - f) / d, tOut = (leave - f) / d;
        if (tIn > t0) t0 = tIn, u0 = (e - enter) / d, axis0 = i, face0 = enter;
        if (tOut < t1) t1 = tOut, u1 = (e - leave) / d, axis1 = i, face1 = leave;
        if (t0 > t1) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const double f = from[i], e = to[i], d = e - f;
        a[i] = static_cast<float>(i == axis0 ? face0 : t0 <= 0.5 ? f + d * t0 : e - d * u0);
        b[i] = static_cast<float>(i == axis1 ? face1 : t1 <= 0.5 ? f + d * t1 : e - d * u1);
    }
    return true;
}

// Length in doubles: its square overflows a float for far ends.
double Span(Vec3 p, Vec3 q) {
    double x = static_cast<double>(q.x) - p.x, y = static_cast<double>(q.y) - p.y, z = static_cast<double>(q.z) - p.z;
    return std::sqrt(x * x + y * y + z * z);
}
}  // namespace

bool WorldImpl::Raycast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t mask, bool hitTriggers) {
    Flush();
    // Casts never reach past the world: a long one would cross a height field cell by cell.
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    Vec3 a, b;
    if (!ClipSegment(from, to, lo, hi, a, b) || a == b) return false;
    RayResult r = CastRay(ToBt(a), ToBt(b), mask, hitTriggers);
    if (!r.hit) return false;
    hit.point = FromBt(r.point);
    hit.normal = FromBt(r.normal);
    hit.distance = static_cast<float>(Span(from, a) + r.fraction * Span(a, b));
    hit.collider = r.collider->collider.Get();
    hit.body = r.collider->body ? r.collider->body->body.Get() : nullptr;
    hit.object = hit.collider ? &hit.collider->Object() : nullptr;
    return hit.collider != nullptr;
}

}  // namespace physics_detail

// ---- PhysicsWorld -------------------------------------------------------------------------------

using namespace physics_detail;

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<WorldImpl>(*this)) {
    currentWorld = this;
    if (!Engine::HasCurrent()) return;
    Engine& engine = Engine::Current();
    WorldImpl* impl = impl_.get();
    impl->frameHook = engine.AddFrameBeginHook([impl](float) { impl->RestoreDisplayed(); });
    // Components enabled before the world existed join now.
    engine.ForEachObject([&](SceneObject& o) {
        if (!o.IsActiveInHierarchy()) return;
        for (auto& c : o.Components()) {
            auto* s = dynamic_cast<Script*>(c.get());
            if (!s || !s->IsEnabled() || !s->HasCreated()) continue;
            if (auto* b = dynamic_cast<RigidBody*>(s)) impl->AddBody(*b);
            else if (auto* col = dynamic_cast<Collider*>(s)) impl->AddCollider(*col);
            else if (auto* w = dynamic_cast<WheelCollider*>(s)) impl->AddWheel(*w);
            else if (auto* j = dynamic_cast<HitchJoint*>(s)) impl->AddJoint(*j);
        }
    });
}

PhysicsWorld::~PhysicsWorld() {
    if (impl_->frameHook && Engine::HasCurrent()) Engine::Current().RemoveFrameBeginHook(impl_->frameHook);
    impl_->DetachAll();
    if (currentWorld == this) currentWorld = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return currentWorld; }

Vec3 PhysicsWorld::Gravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(Vec3 gravity) {
    if (!IsFinite(gravity)) {
        Log::Warning("Ignored a non-finite gravity.");
        return;
    }
    impl_->world.setGravity(ToBt(gravity));
    for (auto& b : impl_->bodies) {
        if (b->rb) b->rb->activate(true);
    }
}

void PhysicsWorld::Step(float seconds) { impl_->Step(seconds); }

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                           bool hitTriggers) {
    // Scaled first: the squared length of a very long direction overflows.
    const float largest = std::max({std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z)});
    Vec3 d = std::isfinite(largest) && largest > 0 ? (dir / largest).Normalized() : Vec3();
    if (d == Vec3() || !IsFinite(origin) || !(maxDistance > 0)) return false;
    // An endless ray ends beyond anything: the cast is cut to the world anyway. The end is
    // worked out in doubles and kept within the float range.
    const double length = std::isfinite(maxDistance) ? maxDistance : 1e39;
    Vec3 end;
    for (int i = 0; i < 3; ++i) end[i] = static_cast<float>(std::clamp(origin[i] + d[i] * length, -1e38, 1e38));
    return impl_->Raycast(origin, end, hit, layerMask, hitTriggers);
}

bool PhysicsWorld::Linecast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t layerMask, bool hitTriggers) {
    if (!IsFinite(from) || !IsFinite(to) || from == to) return false;
    return impl_->Raycast(from, to, hit, layerMask, hitTriggers);
}

double PhysicsWorld::SimulatedTime() const { return impl_->simulatedTime; }
int PhysicsWorld::StepCount() const { return impl_->stepCount; }

}  // namespace furrow
