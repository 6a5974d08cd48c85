// Shape building and placement: a collider's Bullet shape from its fields, and its place as a
// static object, a body trigger or a child of its body's compound.
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace furrow::physics_detail {
namespace {

// Turns a collider's fields and its object's scale into a Bullet shape and puts that shape into
// the world. FindOwner decides whether the collider is static or belongs to a body; BuildShape
// then makes the shape, and Place adds it as a static object, a trigger that follows a body, or a
// child of the body's compound. ComputeSignature condenses the fields into twelve floats, from
// which Flush can tell when to repeat this. Unplace has to run before a new BuildShape, because
// the world and the body's lists still refer to the old shape and record. MoveStatic is the
// shortcut that keeps an existing static shape.
float Positive(float v, float fallback, const Component& c, const char* field) {
    if (std::isfinite(v) && v > 0) return v;
    Log::Warning(Describe(c) + ": " + field + " must be positive, got " + std::to_string(v) +
                 "; using " + std::to_string(fallback) + ".");
    return fallback;
}

}  // namespace

// The search starts at the collider's own object and climbs, so the nearest body wins when bodies
// are nested. A RigidBody without a rec_ is passed over. Null makes Place treat the collider as
// static.
BodyRec* WorldImpl::FindOwner(Component& c) const {
    for (Transform* t = &c.Object().GetTransform(); t; t = t->Parent()) {
        for (auto& comp : t->Object().Components()) {
            auto* rb = dynamic_cast<RigidBody*>(comp.get());
            if (rb && rb->rec_) return rb->rec_;
        }
    }
    return nullptr;
}

// Flush compares this array with the one stored at the last build, and a difference means a
// rebuild. Slots a shape kind does not use stay 0. Pose and scale are left out because Flush
// follows them through the transform's version; terrain heights have their own version check
// there, since new heights need no new shape.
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
            // A float holds whole numbers exactly up to 2^24, so the address is split into two
            // 24-bit pieces; in one float it would be rounded and two meshes could look the same.
            // Slot 10 makes the same mesh with a new version count as changed.
            auto bits = reinterpret_cast<uintptr_t>(mesh);
            s[8] = static_cast<float>(bits & 0xffffff);
            s[9] = static_cast<float>((bits >> 24) & 0xffffff);
            s[10] = mesh ? static_cast<float>(mesh->Version()) : 0.f;
            break;
        }
        case ColliderShape::Terrain: {
            auto* t = col.Object().GetComponent<Terrain>();
            // The -1 stands for a missing Terrain, so adding one later changes the signature and
            // BuildShape gets another try.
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

// False keeps the collider out of the world, as Flush then skips Place. Bad numbers are logged and
// replaced, while a missing mesh, triangle list or Terrain fails the build. Primitive sizes use
// the absolute scale, so a mirrored object still has positive extents; mesh points use the signed
// scale and are mirrored with it.
bool WorldImpl::BuildShape(ColliderRec& c) {
    Collider& col = *c.raw;
    Transform& t = col.Object().GetTransform();
    Vec3 ls = t.LossyScale();
    Vec3 s{std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)};
    c.builtScale = s;
    // The shape goes first because it holds raw pointers into the triangle array or the terrain
    // heights released after it.
    c.shape.reset();
    c.meshArray.reset();
    c.terrain.reset();
    c.meshKeep.reset();
    c.trigger = col.isTrigger;
    switch (col.ShapeKind()) {
        case ColliderShape::Box: {
            auto& b = static_cast<BoxCollider&>(col);
            // Bullet takes half extents: size (2, 1, 4) at scale (1, 2, 1) gives (1, 1, 2). The
            // negated test below also catches NaN, and it replaces the bad axis alone.
            Vec3 half = Scale(b.size, s) * 0.5f;
            bool bad = false;
            for (int i = 0; i < 3; ++i) {
                if (!(std::isfinite(half[i]) && half[i] > 0)) {
                    half[i] = 0.0005f;
                    bad = true;
                }
            }
            if (bad)
                Log::Warning(Describe(col) +
                             ": size must be positive on every axis; clamped to 1 mm.");
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin lies inside the box (its outer size stays); thin boxes need a thin one.
            float minHalf = std::min(half.x, std::min(half.y, half.z));
            // A smallest half extent of 0.5 gets the full 0.04, one of 0.01 gets 0.002.
            box->setMargin(std::min(0.04f, 0.2f * minHalf));
            c.shape = std::move(box);
            break;
        }
        case ColliderShape::Sphere: {
            auto& b = static_cast<SphereCollider&>(col);
            // A sphere cannot be stretched, so the largest axis scale sets its radius: 0.5 at
            // scale (1, 3, 2) becomes 1.5. The 1e-4 floor covers a scale of zero, which Positive
            // does not see.
            float r = Positive(b.radius, 0.001f, col, "radius") * std::max(s.x, std::max(s.y, s.z));
            c.shape = std::make_unique<btSphereShape>(std::max(r, 1e-4f));
            break;
        }
        case ColliderShape::Capsule: {
            auto& b = static_cast<CapsuleCollider&>(col);
            int dir = b.direction;
            if (dir < 0 || dir > 2) {
                Log::Warning(Describe(col) + ": direction must be 0, 1 or 2, got " +
                             std::to_string(dir) + "; using 1.");
                dir = 1;
            }
            // The radius follows the larger scale across the capsule and the height follows the
            // scale along it. Direction 1, scale (1, 3, 2), radius 0.5 and height 2 give r = 1 and
            // h = 6.
            float across = dir == 0   ? std::max(s.y, s.z)
                           : dir == 1 ? std::max(s.x, s.z)
                                      : std::max(s.x, s.y);
            float r = std::max(Positive(b.radius, 0.001f, col, "radius") * across, 1e-4f);
            float h = Positive(b.height, 2 * b.radius, col, "height") * s[dir];
            // Bullet's capsule height is the straight part without the two caps, so h = 6 and r =
            // 1 leave 4. A height below the diameter leaves 0, which is a sphere.
            float cyl = std::max(0.f, h - 2 * r);
            if (dir == 0)
                c.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (dir == 1)
                c.shape = std::make_unique<btCapsuleShape>(r, cyl);
            else
                c.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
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
            // Bullet's triangle mesh shape is meant for static geometry, so a mesh under a body
            // becomes a hull whatever its convex flag says.
            bool hull = m.convex || c.body;
            if (!m.convex && c.body)
                Log::Warning(Describe(col) +
                             ": a non-convex mesh on a moving body is used as its convex hull.");
            if (hull) {
                auto shape = std::make_unique<btConvexHullShape>();
                for (Vec3 p : mesh->positions) {
                    // The false puts off the bounds until recalcLocalAabb, instead of recomputing
                    // them per point. A non-finite point can be skipped because nothing refers to
                    // hull points by index.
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
                    // A bad point becomes the origin rather than being skipped, since dropping it
                    // would shift the indices of the vertices after it.
                    Vec3 q = IsFinite(p) ? Scale(p, ls) : Vec3();
                    c.vertices.push_back(q.x);
                    c.vertices.push_back(q.y);
                    c.vertices.push_back(q.z);
                }
                for (size_t i = 0; i < nt * 3; ++i) {
                    if (mesh->indices[i] >= nv) {
                        Log::Warning(Describe(col) +
                                     ": mesh index out of range; the triangle is dropped.");
                        // Takes back what was already pushed of the broken triangle and jumps to
                        // its last slot, so the loop goes on with the next one. With a bad index
                        // at i = 4, the entry from i = 3 is removed, i becomes 5 and the increment
                        // makes it 6.
                        c.indices.resize(c.indices.size() - c.indices.size() % 3);
                        i = (i / 3) * 3 + 2;
                        continue;
                    }
                    c.indices.push_back(static_cast<int>(mesh->indices[i]));
                }
                c.indices.resize(c.indices.size() - c.indices.size() % 3);
                if (c.indices.empty()) {
                    Log::Warning(Describe(col) +
                                 ": mesh has no triangles; it is left out of the world.");
                    return false;
                }
                // The array copies nothing and keeps the pointers it is given. Both vectors are
                // therefore filled completely first, and must not be resized or freed while the
                // shape lives.
                c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(c.indices.size() / 3), c.indices.data(),
                    3 * static_cast<int>(sizeof(int)), static_cast<int>(nv), c.vertices.data(),
                    3 * static_cast<int>(sizeof(btScalar)));
                c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
            }
            break;
        }
        case ColliderShape::Terrain: {
            auto* terrain = col.Object().GetComponent<Terrain>();
            if (!terrain) {
                Log::Warning(Describe(col) +
                             " needs a Terrain on the same object; it is left out of the world.");
                return false;
            }
            if (c.body) {
                Log::Warning(Describe(col) +
                             ": terrain colliders are static only; it is left out of the world.");
                return false;
            }
            c.terrain = terrain->SharedData();
            TerrainData& d = *c.terrain;
            int res = d.HeightmapResolution();
            Vec3 size = d.Size();
            // Bullet reads the heights in place, so c.terrain has to hold the data as long as the
            // shape exists. Samples run from 0 to 1 with y up, and the scaling turns them into
            // world units: a size of 512 with 513 samples makes cells of 1.
            auto shape = std::make_unique<btHeightfieldTerrainShape>(res, res, d.Heights().data(),
                                                                     0.f, 1.f, 1, false);
            shape->setLocalScaling(btVector3(size.x / static_cast<float>(res - 1), size.y,
                                             size.z / static_cast<float>(res - 1)));
            c.terrainHeights = d.HeightsVersion();
            c.shape = std::move(shape);
            break;
        }
    }
    return c.shape != nullptr;
}

// A static collider gets a world pose. One with a body gets a pose relative to the body's object,
// not to its centre of mass, which RebuildBody subtracts later. Terrain ignores its object's
// rotation and scale.
btTransform WorldImpl::ColliderPlacement(ColliderRec& c) const {
    Collider& col = *c.raw;
    Transform& t = col.Object().GetTransform();
    Vec3 pos = t.Position();
    Quat rot = t.Rotation();
    Vec3 offset;
    switch (col.ShapeKind()) {
        case ColliderShape::Box:
            offset = static_cast<BoxCollider&>(col).center;
            break;
        case ColliderShape::Sphere:
            offset = static_cast<SphereCollider&>(col).center;
            break;
        case ColliderShape::Capsule:
            offset = static_cast<CapsuleCollider&>(col).center;
            break;
        default:
            break;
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
    // With an unrotated body at (10, 0, 0) and a collider at (10, 2, 0), the local origin is (0,
    // 2, 0).
    Quat inv = bt.Rotation().Inverse();
    return ToBt(inv * (pos - bt.Position()), inv * rot);
}

// Needs a shape from BuildShape and a record that is not placed yet. Static colliders and triggers
// get a collision object of their own; a solid collider on a body just joins its children and
// enters the world when RebuildBody makes the compound. Flush later checks the stored transform
// version for moves.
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
        // Bullet pairs two objects when the mask of each holds the group of the other. Static
        // objects do not list each other, so a wall standing on the ground makes no pair.
        world.addCollisionObject(c.object.get(), c.trigger ? kGroupStaticTrigger : kGroupStatic,
                                 kGroupBody | kGroupBodyTrigger);
    } else if (c.trigger) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionShape(c.shape.get());
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kUserCollider);
        c.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c.object->setActivationState(DISABLE_DEACTIVATION);
        const Transform& bt = c.body->raw->Object().GetTransform();
        // This is the starting place; UpdateBodyTriggers moves the trigger along with its body
        // afterwards.
        c.object->setWorldTransform(ToBt(bt.Position(), bt.Rotation()) * c.local);
        world.addCollisionObject(
            c.object.get(), kGroupBodyTrigger,
            kGroupBody | kGroupStatic | kGroupStaticTrigger | kGroupBodyTrigger);
        c.body->triggers.push_back(&c);
        c.body->shapeDirty = true;  // to exclude its own body
    } else {
        c.body->children.push_back(&c);
        c.body->shapeDirty = true;
    }
    c.placed = true;
}

// True means the object was moved with its shape kept, false tells Flush to rebuild. A collider
// with a body is refused because its pose is relative to that body, and a new scale is handled for
// boxes alone.
bool WorldImpl::MoveStatic(ColliderRec& c) {
    if (c.body || !c.placed || !c.object || !c.shape) return false;
    Collider& col = *c.raw;
    const Vec3 ls = col.Object().GetTransform().LossyScale();
    const Vec3 s{std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)};
    if (s != c.builtScale) {
        if (col.ShapeKind() != ColliderShape::Box) return false;
        auto& box = static_cast<btBoxShape&>(*c.shape);
        btVector3 factor;
        for (int i = 0; i < 3; ++i) {
            if (!(std::isfinite(s[i]) && s[i] > 0 && c.builtScale[i] > 0)) return false;
            // Measured from the scale at build time, which is not updated here, so successive
            // resizes do not multiply up. Built at 2 and now at 3 gives 1.5.
            factor[i] = s[i] / c.builtScale[i];
        }
        // The margin lies inside the box; one scaled too thin for it is built again.
        const btVector3 half = box.getHalfExtentsWithMargin() / box.getLocalScaling() * factor;
        // A box with half extents of 1 was built with a margin of 0.04; squeezed to 0.1 on one
        // axis it may have 0.02, so it is rebuilt. The 1e-6 absorbs rounding.
        if (box.getMargin() > 0.2f * half[half.minAxis()] + 1e-6f) return false;
        box.setLocalScaling(factor);
    }
    c.local = ColliderPlacement(c);
    c.object->setWorldTransform(c.local);
    // The object sleeps, so without this call the broadphase would go on using its old bounds.
    world.updateSingleAabb(c.object.get());
    return true;
}

// Must run while c.body is still the body the collider was placed with, since that body's lists
// are searched. The object leaves the world before it is destroyed. The dirty mark makes Flush
// replace the compound, which holds a pointer to this shape until then.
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

}  // namespace furrow::physics_detail
