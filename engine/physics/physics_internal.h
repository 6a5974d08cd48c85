// Internal to engine/physics: the Bullet-side records behind the components and the world's
// implementation (WorldImpl::Of). Never included by anything outside this folder: Bullet is a
// private dependency of the physics target, so nothing else can even compile it.
#pragma once
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/handle.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/terrain.h"
#include "engine/physics/wheel_collider.h"

namespace furrow::physics_detail {

inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(Vec3 p, Quat q) {
    return btTransform(ToBt(q.Normalized()), ToBt(p));
}

// Broadphase groups: which kinds of collision objects ever meet.
enum : int {
    kGroupBody = 1,
    kGroupStatic = 2,
    kGroupStaticTrigger = 64,
    kGroupBodyTrigger = 128,
};
// btCollisionObject user index: what the user pointer names.
enum : int { kUserCollider = 1, kUserBody = 2 };

struct BodyRec;

struct ColliderRec {
    Ref<Collider> collider;
    Collider* raw = nullptr;  // valid while registered (unregistered in the component's OnDisable)
    BodyRec* body = nullptr;  // owner body; nullptr = static
    bool placed = false;      // in the world (as a static / trigger object or a compound child)
    bool trigger = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::shared_ptr<TerrainData> terrain;
    std::shared_ptr<Mesh> meshKeep;
    std::unique_ptr<btCollisionObject> object;  // static or trigger object
    // In the body object's frame, or world when static.
    btTransform local = btTransform::getIdentity();
    uint32_t transformVersion = 0;
    uint32_t terrainHeights = 0;
    std::array<float, 12> signature{};
    bool needsBuild = true;
    Vec3 builtScale;  // the object's scale the shape was built for
};

struct WheelRec;
struct JointRec;

struct BodyRec {
    Ref<RigidBody> body;
    RigidBody* raw = nullptr;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderRec*> children;  // compound child order
    std::vector<ColliderRec*> triggers;
    std::vector<WheelRec*> wheels;
    btVector3 com{0, 0, 0};
    bool inWorld = false;
    bool shapeDirty = true;
    bool kinematic = false;
    // Pose last written to (or read from) the object, to tell script moves from our own.
    Vec3 lastPos;
    Quat lastRot;
    Vec3 prevPos;  // physics pose one step back, for interpolation
    Quat prevRot;
    bool displayed = false;  // an interpolated pose is in the transform
    uint32_t displayVersion = 0;
    // Parameters applied to Bullet, to notice field changes.
    float mass = -1, drag = -1, angularDrag = -1;
    int useGravity = -1, freeze = -1;
    Vec3 comField;
    // Velocities at the start of the step (for impact velocities).
    btVector3 preLin{0, 0, 0}, preAng{0, 0, 0}, preCom{0, 0, 0};
};

struct WheelRec {
    Ref<WheelCollider> wheel;
    WheelCollider* raw = nullptr;
    BodyRec* body = nullptr;
    // Solver scratch for one substep.
    bool grounded = false;
    btVector3 mount, up, point, normal, fwd, side, r;
    btRigidBody* ground = nullptr;
    btVector3 rGround;
    float suspLen = 0;
    float compression = 0;
    float invMassN = 0, invMassL = 0, invMassS = 0;
    float accN = 0, accL = 0, accS = 0, accBrake = 0;
    float limitL = 0, limitS = 0;  // friction per unit load this substep
    float iw = 1;
    bool locked = false;
    bool hasAnchor = false;
    btVector3 anchor;  // locked contact point, world
    float lastMotor = 0, lastBrake = 0, lastSteer = 0;
    uint32_t badMask = 0;  // fields found bad (logged once per change)
};

struct JointRec {
    Ref<HitchJoint> joint;
    HitchJoint* raw = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
};

// One collider pair seen in a manifold point this step.
struct PairEntry {
    uint64_t key0, key1;  // collider ids, key0 < key1
    ColliderRec* c0;
    ColliderRec* c1;
    int manifold;
    int point;
    bool swapped;  // c0 is the manifold's body1
    bool touching;
};

struct PhysicsEvent {
    enum Kind { TriggerEnter, TriggerExit, CollisionBegin } kind;
    Ref<Collider> a, b;
    Ref<RigidBody> bodyA, bodyB;
    Vec3 velA, velB;                     // point velocities before the step (collisions)
    std::vector<ContactPoint> contacts;  // normals from b towards a
};

struct WorldImpl {
    explicit WorldImpl(PhysicsWorld& owner);
    ~WorldImpl();
    static WorldImpl& Of(PhysicsWorld& world) { return *world.impl_; }

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<std::unique_ptr<WheelRec>> wheels;
    std::vector<std::unique_ptr<JointRec>> joints;
    bool topologyDirty = true;
    int frameHook = 0;
    double simulatedTime = 0;
    int stepCount = 0;
    float substep = 0.005f;

    // Pair sets: sorted keys of the last step, and this step's scratch.
    struct PairKey {
        uint64_t k0, k1;
        bool trigger;
        bool operator<(const PairKey& o) const { return k0 != o.k0 ? k0 < o.k0 : k1 < o.k1; }
        bool operator==(const PairKey& o) const { return k0 == o.k0 && k1 == o.k1; }
    };
    struct LivePair {
        PairKey key;
        Ref<Collider> a, b;
        Ref<RigidBody> bodyA, bodyB;
    };
    std::vector<LivePair> lastPairs, nextPairs;
    std::vector<PairEntry> entries;
    std::vector<PhysicsEvent> events;

    // ---- life and registration (physics_world.cpp; components call these from OnEnable /
    // OnDisable)
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddWheel(WheelCollider& wheel);
    void RemoveWheel(WheelCollider& wheel);
    void AddJoint(HitchJoint& joint);
    void RemoveJoint(HitchJoint& joint);
    void DetachAll();

    // One fixed step: sync in, simulate, sync out, events (physics_world.cpp).
    void Step(float dt);

    // ---- body sync (physics_sync.cpp)
    void Flush();
    void PullBodies();
    void PushBodies();
    void RestoreDisplayed();
    void ApplyBodyParams(BodyRec& b, bool force);
    void SetKinematic(BodyRec& b, bool kinematic);
    void UpdateBodyTriggers();  // body triggers follow their body (each substep)
    void RebuildBody(BodyRec& b);
    void RemoveBodyFromWorld(BodyRec& b);
    btTransform BodyPoseFromObject(BodyRec& b) const;
    int BodyGroup(const BodyRec& b) const;
    int BodyMask(const BodyRec& b) const;

    // ---- shapes and placement (physics_shapes.cpp)
    BodyRec* FindOwner(Component& c) const;
    bool BuildShape(ColliderRec& c);
    void ComputeSignature(ColliderRec& c, std::array<float, 12>& out) const;
    // The shape's frame in the body object's frame, or in the world when static.
    btTransform ColliderPlacement(ColliderRec& c) const;
    void Place(ColliderRec& c);
    // A static collider moved or rescaled in place: its object follows, a box is rescaled on
    // its existing shape. False when the shape must be built again.
    bool MoveStatic(ColliderRec& c);
    void Unplace(ColliderRec& c);

    // ---- joints (joint.cpp)
    void BuildJoint(JointRec& j);
    void RemoveJointConstraint(JointRec& j);

    // ---- pair diff and events (physics_events.cpp)
    ColliderRec* ResolveCollider(const btCollisionObject* co, int childIndex) const;
    void CollectPairs();
    void Dispatch();

    // ---- wheels (wheel_collider.cpp)
    void SolveWheels(float h);
    void SolveBodyWheels(BodyRec& b, float h);

    // ---- queries (physics_queries.cpp)
    struct RayResult {
        bool hit = false;
        float fraction = 1;
        btVector3 point{0, 0, 0}, normal{0, 1, 0};
        const btCollisionObject* object = nullptr;
        ColliderRec* collider = nullptr;
    };
    RayResult CastRay(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers,
                      const btCollisionObject* ignore = nullptr);
    bool Raycast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t mask, bool hitTriggers);
};

// The world a component should talk to (nullptr when none).
WorldImpl* CurrentImpl();

// "Type on "path"", the start of every data-error message about a component.
std::string Describe(const Component& c);

template <class V>
void EraseValue(std::vector<V>& list, const V& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace furrow::physics_detail
