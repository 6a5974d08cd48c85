/*
 * Moves camera anchors and rigs along with the player's vehicle, or with a subject set in its
 * place. Each frame the two scene-wide rigs ask Follow() what to follow and stop there when it
 * yields nothing; the fixed one then re-checks its roadside spot, and the cinematic one moves its
 * pivot along a circle. The hood anchor works from its own parent transform instead. The subject
 * is a single shared value, so setting it redirects both rigs.
 */
#include "packages/vehicle/camera_rigs.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "packages/vehicle/find_single.h"
#include "packages/vehicle/scene_manager.h"
#include "packages/vehicle/vehicle.h"

namespace furrow::vehicle {

using namespace Mathf;
namespace {

template <class T>
T& SingleInstance(const char* name) {
    if (T* found = FindSingle<T>()) return *found;
    return *Engine::Current().CreateObject(name)->AddComponent<T>();
}

Ref<SceneObject>& Subject() {
    static Ref<SceneObject> subject;
    return subject;
}

// What the rigs follow: the subject while one is set and active, else the player's vehicle.
struct Followed {
    const Transform* transform = nullptr;
    Vehicle* vehicle = nullptr;  // null for a subject
    explicit operator bool() const { return transform != nullptr; }
    // Where to look at: a little above the origin (the origin sits near the ground).
    Vec3 Aim() const { return transform->Position() + transform->Up() * 1.2f; }
    // A subject has no vehicle and so reads as standing still, which makes ChangePosition fall
    // back to the way it faces.
    Vec3 Velocity() const {
        return vehicle && vehicle->Body() ? vehicle->Body()->Velocity() : Vec3();
    }
};

// A subject is shown while the level may stand frozen (a finished level replays its drive at
// time scale 0), so the rigs then move on the wall clock.
float RigDelta() {
    // The cap keeps a long frame from throwing the orbit far ahead: after a 2 s stall at 12
    // degrees per second the pivot moves 4 degrees, not 24.
    return Subject().Get() ? std::min(Time::UnscaledDelta(), 1.0f / 3) : Time::Delta();
}

Followed Follow() {
    if (SceneObject* s = Subject().Get(); s && s->IsActiveInHierarchy())
        return {&s->GetTransform(), nullptr};
    SceneManager* m = SceneManager::Find();
    Vehicle* v = m ? m->ActivePlayerVehicle() : nullptr;
    if (!v || !v->Object().IsActiveInHierarchy()) return {};
    return {&v->GetTransform(), v};
}

// Grows the box by one kind of bounds, over this object and its descendants. The first bounds
// found replace whatever the box held and later ones enlarge it, so callers start with `any`
// false. An inactive object ends the walk for its whole subtree.
void Collect(const Transform& t, Bounds& box, bool& any, bool renderers) {
    const SceneObject& o = t.Object();
    if (!o.IsActiveInHierarchy()) return;
    if (renderers) {
        for (MeshRenderer* r : o.GetComponents<MeshRenderer>()) {
            if (!r->IsEnabled()) continue;
            Bounds b = r->WorldBounds();
            if (any)
                box.Encapsulate(b);
            else
                box = b;
            any = true;
        }
    } else {
        for (Collider* c : o.GetComponents<Collider>()) {
            if (!c->IsEnabled()) continue;
            Bounds b = c->GetBounds();
            if (any)
                box.Encapsulate(b);
            else
                box = b;
            any = true;
        }
    }
    for (const Transform* child : t.Children()) Collect(*child, box, any, renderers);
}

}  // namespace

bool BoundsBox(const Transform& root, Bounds& box) {
    bool any = false;
    Collect(root, box, any, true);
    // Colliders count only when no renderer was found, so the two kinds never mix in one box.
    if (!any) Collect(root, box, any, false);
    return any;
}

float MeasureBounds(const Transform& root) {
    Bounds box;
    if (!BoundsBox(root, box)) return 0;
    Vec3 s = box.Size();
    return std::max({s.x, s.y, s.z});
}

// ---- hood and wheel -------------------------------------------------------------------------

void HoodCamera::OnCreate() {
    // Has to be taken before OnFrame first turns the anchor: SetRotation there changes the local
    // rotation, and the rest pose would be lost.
    restLocalRotation_ = GetTransform().LocalRotation();
}

void HoodCamera::Settle() {
    GetTransform().SetLocalRotation(restLocalRotation_);
    shown_ = GetTransform().Rotation();
    hasShown_ = true;
}

void HoodCamera::OnFrame() {
    Transform* parent = GetTransform().Parent();
    if (!parent) return;
    Quat rest = parent->Rotation() * restLocalRotation_;
    if (!hasShown_) {
        Settle();
        return;
    }
    // An exponential approach keeps the lag alike at different frame rates: with stiffness 10, a
    // 0.02 s frame closes about 18% of the gap. A negative stiffness counts as 0, which holds the
    // anchor at its last world rotation.
    float t = 1.0f - std::exp(-std::max(stiffness, 0.0f) * Time::Delta());
    shown_ = Slerp(shown_, rest, t);
    GetTransform().SetRotation(shown_);
}

void HoodCamera::Register() {
    RegisterType<HoodCamera>("HoodCamera")
        .Field("stiffness", &HoodCamera::stiffness)
        .Op("Settle", &HoodCamera::Settle);
}

void WheelCamera::Register() {
    RegisterType<WheelCamera>("WheelCamera");
}

void SetRigSubject(SceneObject* subject) {
    Subject() = Ref<SceneObject>(subject);
}

// ---- fixed ----------------------------------------------------------------------------------

FixedCamera& FixedCamera::Instance() {
    return SingleInstance<FixedCamera>("FixedCamera");
}

// With nothing to follow or no physics world the answer is true, so OnFrame is given no reason to
// move. A line that ends on the followed object is clear too, matched by rigid body or by lying
// below its transform; whatever else it meets blocks the view.
bool FixedCamera::Sees(Vec3 spot) const {
    Followed f = Follow();
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!f || !world) return true;
    RaycastHit hit;
    if (!world->Linecast(spot, f.Aim(), hit, static_cast<uint32_t>(obstacleMask), false))
        return true;
    if (f.vehicle && hit.body && hit.body == f.vehicle->Body()) return true;
    return hit.object && hit.object->GetTransform().IsChildOf(*f.transform);
}

// Tries up to six spots, far to near and both sides at each distance: with the defaults 30, 18 and
// 9 metres ahead, 7 metres to either side.
void FixedCamera::ChangePosition() {
    Followed f = Follow();
    if (!f) return;
    const Transform& vt = *f.transform;
    Vec3 travel = f.Velocity();
    travel.y = 0;
    // Below 1 m/s the heading replaces the velocity. An object pointing straight up or down has no
    // level heading either, so the world's forward stands in and there is always a direction to
    // normalise.
    if (travel.Length() < 1.0f) travel = Vec3(vt.Forward().x, 0, vt.Forward().z);
    if (travel.Length() < 1e-3f) travel = Vec3::Forward();
    travel = travel.Normalized();
    Vec3 side = Cross(Vec3::Up(), travel).Normalized();
    PhysicsWorld* world = PhysicsWorld::Current();

    Vec3 first;
    bool haveFirst = false;
    for (float ahead : {1.0f, 0.6f, 0.3f}) {
        for (float s : {1.0f, -1.0f}) {
            Vec3 spot = vt.Position() + travel * (distanceAhead * ahead) + side * (sideOffset * s);
            RaycastHit ground;
            float groundY = vt.Position().y;
            // The cast starts 100 metres above the followed object's height and reaches 100 below
            // it; without a hit that height itself serves as ground.
            if (world && world->Raycast(spot + Vec3(0, 100, 0), Vec3(0, -1, 0), 200, ground,
                                        static_cast<uint32_t>(obstacleMask), false))
                groundY = ground.point.y;
            spot.y = groundY + height;
            if (!haveFirst) {
                first = spot;
                haveFirst = true;
            }
            if (Sees(spot)) {
                GetTransform().SetPosition(spot);
                GetTransform().LookAt(f.Aim());
                return;
            }
        }
    }
    GetTransform().SetPosition(first);
    GetTransform().LookAt(f.Aim());
}

void FixedCamera::OnFrame() {
    const bool justStarted = canTrackNow && !wasTracking_;
    wasTracking_ = canTrackNow;
    if (!canTrackNow) return;
    Followed f = Follow();
    if (!f) return;
    sinceCheck_ += RigDelta();
    // The spot is checked at once when tracking starts, so the view never opens from a stale
    // spot left far behind (or from where the rig was made).
    if (sinceCheck_ >= checkInterval || justStarted) {
        sinceCheck_ = 0;
        Vec3 here = GetTransform().Position();
        // The distance is tested first, so a spot that is too far away costs no line cast here.
        if (Distance(here, f.transform->Position()) > maxDistance || !Sees(here)) ChangePosition();
    }
    GetTransform().LookAt(f.Aim());
}

void FixedCamera::Register() {
    RegisterType<FixedCamera>("FixedCamera")
        .Field("canTrackNow", &FixedCamera::canTrackNow)
        .Field("distanceAhead", &FixedCamera::distanceAhead)
        .Field("sideOffset", &FixedCamera::sideOffset)
        .Field("height", &FixedCamera::height)
        .Field("maxDistance", &FixedCamera::maxDistance)
        .Field("checkInterval", &FixedCamera::checkInterval)
        .Field("obstacleMask", &FixedCamera::obstacleMask)
        .Op("ChangePosition", &FixedCamera::ChangePosition);
}

// ---- cinematic ------------------------------------------------------------------------------

CinematicCamera& CinematicCamera::Instance() {
    return SingleInstance<CinematicCamera>("CinematicCamera");
}

void CinematicCamera::OnCreate() {
    Pivot();
}

Transform& CinematicCamera::Pivot() {
    if (SceneObject* p = pivot.Get()) return p->GetTransform();
    Transform* found = GetTransform().Find("Pivot");
    if (!found) {
        SceneObject* made = Engine::Current().CreateObject("Pivot", &GetTransform());
        made->GetTransform().SetLocalPosition({0, height, radius});
        found = &made->GetTransform();
    }
    pivot = Ref<SceneObject>(&found->Object());
    return *found;
}

void CinematicCamera::OnFrame() {
    Followed f = Follow();
    if (!f) return;
    Transform& p = Pivot();
    angle_ = Repeat(angle_ + orbitSpeed * RigDelta(), 360);
    // The identity rotation keeps the circle level and steady while the vehicle turns or tilts.
    // The rig moves before the pivot is aimed, because the pivot's world position depends on it.
    GetTransform().SetPositionAndRotation(f.transform->Position(), Quat::Identity());
    float a = angle_ * kDeg2Rad;
    p.SetLocalPosition({std::sin(a) * radius, height, std::cos(a) * radius});
    p.LookAt(f.Aim());
    // Doubling the angle gives two zoom cycles a turn: with the defaults 35 degrees at angle 0, 45
    // at 45 and 25 at 135.
    targetFOV = Lerp(minFieldOfView, maxFieldOfView, 0.5f + 0.5f * std::sin(a * 2));
}

void CinematicCamera::Register() {
    RegisterType<CinematicCamera>("CinematicCamera")
        .Field("pivot", &CinematicCamera::pivot)
        .Field("targetFOV", &CinematicCamera::targetFOV)
        .Field("radius", &CinematicCamera::radius)
        .Field("height", &CinematicCamera::height)
        .Field("orbitSpeed", &CinematicCamera::orbitSpeed)
        .Field("minFieldOfView", &CinematicCamera::minFieldOfView)
        .Field("maxFieldOfView", &CinematicCamera::maxFieldOfView);
}

}  // namespace furrow::vehicle
