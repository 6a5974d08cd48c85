// PhysicsWorld: the rigid-body world behind RigidBody, the colliders, WheelCollider and
// HitchJoint (Bullet underneath; no Bullet type is visible here).
//
// Make one after the Engine and hand it to Engine::SetPhysics; it must be destroyed before the
// Engine (components registered with it are detached in its destructor). Components find it
// through Current() when they are enabled; components enabled before the world existed are
// picked up when it is made.
//
// Step(dt), once per fixed step: scene-side changes are pulled in first (teleported or kinematic
// objects, enabled or disabled components, changed collider fields), then the world is advanced
// in four substeps (wheels solved in each), bodies write their poses back to their objects, and
// trigger enter / exit (once per collider pair and overlap) and collision begin (once per new
// contact pair) are dispatched to the colliders' objects and, when different, their bodies'
// objects. Scripts may destroy anything inside those callbacks.
#pragma once
#include <cstdint>
#include <memory>

#include "core/engine.h"
#include "core/handle.h"
#include "core/math.h"

namespace furrow {

class Collider;
class RigidBody;
class SceneObject;

namespace physics_detail {
struct WorldImpl;
}

inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kAllLayers = 0xffffffffu;
// Every layer but "ignore ray casts".
inline constexpr uint32_t kDefaultMask = ~(1u << kIgnoreRaycastLayer);

// Safe to keep: the handles read as null once their target is destroyed.
struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Ref<Collider> collider;
    Ref<RigidBody> body;      // the collider's body, none when static
    Ref<SceneObject> object;  // the collider's object
};

class PhysicsWorld : public PhysicsBackend {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The most recently made live world, or nullptr.
    static PhysicsWorld* Current();

    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);

    void Step(float seconds) override;

    // Closest hit along the ray within maxDistance (dir need not be unit; infinity: no limit).
    // Only colliders whose object's layer is in layerMask count; triggers count when hitTriggers
    // is set. Both casts are cut to the box round everything in the world (plus a metre), so
    // their cost never grows with their length.
    bool Raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask = kDefaultMask, bool hitTriggers = true);
    bool Linecast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t layerMask = kDefaultMask,
                  bool hitTriggers = true);

    // Seconds of simulated time so far (fixed steps taken × step length).
    double SimulatedTime() const;
    int StepCount() const;

private:
    friend struct physics_detail::WorldImpl;  // reaches impl_ (physics_internal.h)
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

// Registers RigidBody, the colliders, WheelCollider, HitchJoint and Terrain with reflection.
// Safe to call more than once.
void RegisterPhysicsTypes();

}  // namespace furrow
