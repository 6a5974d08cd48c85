// Colliders: the shapes of bodies and of the static world.
//
// A collider joins the nearest RigidBody on its object or up its parent chain (as one child of
// that body's compound, placed relative to the body's object); with no body anywhere above it,
// it is static. A trigger collider takes no part in contact response; it reports enter and exit
// of the colliders overlapping it, for pairs where at least one side has a body (kinematic
// counts). Enabling, disabling, destroying a collider or switching its object off updates the
// world before the next step or query. Field changes are picked up at the next step.
//
// Sizes are in the object's local space and scaled by its world scale. Bad sizes (negative,
// zero, NaN) are data errors: logged and clamped to a small positive size.
// Friction and bounciness: a body with several colliders uses its first solid collider's values.
#pragma once
#include <memory>

#include "core/math.h"
#include "core/mesh.h"
#include "core/script.h"

namespace furrow {

class RigidBody;
class Terrain;

namespace physics_detail {
struct ColliderRec;
struct WorldImpl;
}  // namespace physics_detail

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Terrain };

class Collider : public Script {
public:
    bool isTrigger = false;
    float friction = 0.6f;
    float bounciness = 0;

    ~Collider() override;

    // The body this collider belongs to, or nullptr when static (or not in a world).
    RigidBody* AttachedRigidBody() const;
    // World-space axis-aligned bounds; a zero-size box at the object when not in a world.
    Bounds GetBounds() const;
    bool IsSimulated() const { return rec_ != nullptr; }

    virtual ColliderShape ShapeKind() const = 0;

    // The world looks at a collider's fields (isTrigger, friction, bounciness, centre, size...)
    // again only after this: code that changes them on a simulated collider calls it (writes
    // through reflection call it themselves). Moves and scaling of its object, a mesh's or a
    // terrain's own changes are noticed without it.
    void OnFieldsChanged() override;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider() = default;

private:
    friend struct physics_detail::WorldImpl;
    physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 center;
    Vec3 size = Vec3::One();
    ColliderShape ShapeKind() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
public:
    Vec3 center;
    float radius = 0.5f;
    ColliderShape ShapeKind() const override { return ColliderShape::Sphere; }
};

// Capsule along local x (direction 0), y (1) or z (2); height is the full length, caps included.
class CapsuleCollider : public Collider {
public:
    Vec3 center;
    float radius = 0.5f;
    float height = 2;
    int32_t direction = 1;
    ColliderShape ShapeKind() const override { return ColliderShape::Capsule; }
};

// A mesh: its convex hull when convex (or when on a body: moving triangle meshes are not
// supported, so a non-convex mesh on a body is used as its hull, with a warning), otherwise a
// static triangle mesh. The mesh is read when the collider joins the world.
class MeshCollider : public Collider {
public:
    AssetRef<Mesh> mesh;
    bool convex = false;
    // For meshes built in code rather than named in data.
    void SetMesh(std::shared_ptr<Mesh> m);
    ColliderShape ShapeKind() const override { return ColliderShape::Mesh; }
};

// The height field of the Terrain on the same object (static only). It follows heights written
// through TerrainData::SetHeights at the next step.
class TerrainCollider : public Collider {
public:
    ColliderShape ShapeKind() const override { return ColliderShape::Terrain; }
};

}  // namespace furrow
