// Ray and line casts.
#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "engine/physics/physics_internal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace furrow {
namespace physics_detail {

namespace {
struct RayCallback : btCollisionWorld::RayResultCallback {
    const WorldImpl& impl;
    uint32_t mask;
    bool hitTriggers;
    const btCollisionObject* ignore;
    bool skipTerrain;
    WorldImpl::RayResult result;

    RayCallback(const WorldImpl& w, uint32_t m, bool t, const btCollisionObject* ig, bool st)
        : impl(w), mask(m), hitTriggers(t), ignore(ig), skipTerrain(st) {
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
        if (co->getUserIndex() == kUserCollider) {
            auto* c = static_cast<const ColliderRec*>(co->getUserPointer());
            return !(skipTerrain && c && c->terrain && !c->body) && Accept(c);
        }
        return co->getUserIndex() == kUserBody;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* c = impl.ResolveCollider(r.m_collisionObject, child);
        if (!Accept(c)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        result.hit = true;
        result.fraction = r.m_hitFraction;
        result.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() *
                                                 r.m_hitNormalLocal;
        result.object = r.m_collisionObject;
        result.collider = c;
        return r.m_hitFraction;
    }
};
}  // namespace

WorldImpl::RayResult WorldImpl::CastRay(const btVector3& from, const btVector3& to, uint32_t mask,
                                        bool hitTriggers, const btCollisionObject* ignore,
                                        bool skipTerrain) {
    RayCallback cb(*this, mask, hitTriggers, ignore, skipTerrain);
    world.rayTest(from, to, cb);
    if (cb.result.hit) {
        cb.result.point = from.lerp(to, cb.result.fraction);
        cb.result.normal.safeNormalize();
    }
    return cb.result;
}

WorldImpl::RayResult WorldImpl::CastTerrains(const btVector3& from, const btVector3& dir,
                                             float length, uint32_t mask) const {
    RayResult best;
    for (ColliderRec* c : terrains) {
        const Collider* col = c->collider.Get();
        int layer = col ? col->Object().Layer() : -1;
        if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) continue;
        const TerrainData& d = *c->terrain;
        const Vec3 size = d.Size();
        // The collider is placed at the map's centre; its corner is the terrain's origin.
        const btVector3 origin = c->object->getWorldTransform().getOrigin() - ToBt(size * 0.5f);
        const btVector3 a = from - origin;
        // Height of the ray over the surface at t, with the surface's slope there.
        auto above = [&](float t, float& sx, float& sz) {
            btVector3 p = a + dir * t;
            return p.y() - d.SampleSlopeLocal(p.x(), p.z(), sx, sz);
        };
        auto inside = [&](float t) {
            btVector3 p = a + dir * t;
            return p.x() >= 0 && p.z() >= 0 && p.x() <= size.x && p.z() <= size.z;
        };
        float sx, sz;
        if (!inside(0) || above(0, sx, sz) < 0) continue;  // one-sided, as the collider is
        // Cut the ray with the plane of the triangle under it, then with the one under the cut,
        // until the cut lands on the triangle that made it: a ray down a wheel's suspension
        // crosses at most a cell or two, so this settles in two or three samples.
        float t = 0;
        bool found = false, clear = false;
        for (int i = 0; i < 6 && !found; ++i) {
            float gap = above(t, sx, sz);
            float closing = -btVector3(-sx, 1, -sz).dot(dir);  // nearing per metre of ray
            if (!(closing > 1e-6f)) break;
            float next = t + gap / closing;
            found = std::fabs(next - t) < 1e-5f;
            t = next;
            if (t < 0) break;
            if (t > length) {
                clear = above(length, sx, sz) > 0;  // still above the ground at the ray's end
                break;
            }
        }
        if (clear) continue;
        if (!found) {
            // Folded or steep ground: march in steps of under half a cell, then halve the
            // first crossing.
            const float cell =
                std::min(size.x, size.z) / static_cast<float>(d.HeightmapResolution() - 1);
            const float across = std::sqrt(dir.x() * dir.x() + dir.z() * dir.z()) * length;
            const int steps = std::clamp(static_cast<int>(across / (0.5f * cell)) + 2, 2, 64);
            float t0 = 0, t1 = -1;
            for (int i = 1; i <= steps; ++i) {
                float ti = length * static_cast<float>(i) / static_cast<float>(steps);
                if (above(ti, sx, sz) <= 0) {
                    t1 = ti;
                    break;
                }
                t0 = ti;
            }
            if (t1 < 0) continue;
            for (int i = 0; i < 20; ++i) {
                float mid = 0.5f * (t0 + t1);
                (above(mid, sx, sz) > 0 ? t0 : t1) = mid;
            }
            t = t1;
            above(t, sx, sz);
        }
        if (t < 0 || t > length) continue;
        const btVector3 n(-sx, 1, -sz);
        if (!inside(t) || (best.hit && t >= best.fraction * length)) continue;
        best.hit = true;
        best.fraction = t / length;
        best.point = from + dir * t;
        best.normal = n.normalized();
        best.object = c->object.get();
        best.collider = c;
    }
    return best;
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
    double x = static_cast<double>(q.x) - p.x, y = static_cast<double>(q.y) - p.y,
           z = static_cast<double>(q.z) - p.z;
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
    Collider* collider = r.collider->collider.Get();
    hit.collider = collider;
    hit.body = r.collider->body ? r.collider->body->body : Ref<RigidBody>();
    hit.object = collider ? &collider->Object() : nullptr;
    return collider != nullptr;
}

}  // namespace physics_detail

using namespace physics_detail;

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit& hit,
                           uint32_t layerMask, bool hitTriggers) {
    // Scaled first: the squared length of a very long direction overflows.
    const float largest = std::max({std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z)});
    Vec3 d = std::isfinite(largest) && largest > 0 ? (dir / largest).Normalized() : Vec3();
    if (d == Vec3() || !IsFinite(origin) || !(maxDistance > 0)) return false;
    // An endless ray ends beyond anything: the cast is cut to the world anyway. The end is
    // worked out in doubles and kept within the float range.
    const double length = std::isfinite(maxDistance) ? maxDistance : 1e39;
    Vec3 end;
    for (int i = 0; i < 3; ++i)
        end[i] = static_cast<float>(std::clamp(origin[i] + d[i] * length, -1e38, 1e38));
    return impl_->Raycast(origin, end, hit, layerMask, hitTriggers);
}

bool PhysicsWorld::Linecast(Vec3 from, Vec3 to, RaycastHit& hit, uint32_t layerMask,
                            bool hitTriggers) {
    if (!IsFinite(from) || !IsFinite(to) || from == to) return false;
    return impl_->Raycast(from, to, hit, layerMask, hitTriggers);
}

}  // namespace furrow
