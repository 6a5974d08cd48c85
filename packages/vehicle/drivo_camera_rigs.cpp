/*
 * Places the anchors and rigs a camera can sit on, and measures how large an object is. The fixed
 * and cinematic rigs look up the active player vehicle through Player() on every frame and stay as
 * they are when there is none. The fixed rig keeps its spot until a timed check finds it too far
 * away or blocked, then picks another; the cinematic rig computes its place afresh from an angle
 * it carries between frames. The hood anchor only smooths the rotation it gets from its parent.
 */
#include "packages/vehicle/drivo_camera_rigs.h"

#include <cmath>

#include "core/engine.h"
#include "core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "packages/vehicle/drivo_find.h"
#include "packages/vehicle/drivo_scene_manager.h"
#include "packages/vehicle/drivo_vehicle.h"

namespace furrow {

using namespace Mathf;
namespace {

template <class T>
T& SingleInstance(const char* name) {
    if (T* found = Drivo_FindSingle<T>()) return *found;
    return *Engine::Current().CreateObject(name)->AddComponent<T>();
}

// A missing scene manager, no vehicle and an inactive vehicle all come out as null, so the rigs
// have one case to test for.
Drivo_Vehicle* Player() {
    Drivo_SceneManager* m = Drivo_SceneManager::Find();
    Drivo_Vehicle* v = m ? m->ActivePlayerVehicle() : nullptr;
    return v && v->Object().IsActiveInHierarchy() ? v : nullptr;
}

// Where to look at on the vehicle: a little above its origin (the origin sits near the ground).
Vec3 AimPoint(const Drivo_Vehicle& v) { return v.GetTransform().Position() + v.GetTransform().Up() * 1.2f; }

void Collect(const Transform& t, Bounds& box, bool& any, bool renderers) {
    const SceneObject& o = t.Object();
    // Returning here also skips the children, so nothing below an inactive object is measured.
    if (!o.IsActiveInHierarchy()) return;
    if (renderers) {
        for (MeshRenderer* r : o.GetComponents<MeshRenderer>()) {
            if (!r->IsEnabled()) continue;
            Bounds b = r->WorldBounds();
            if (any) box.Encapsulate(b);
            else box = b;
            any = true;
        }
    } else {
        for (Collider* c : o.GetComponents<Collider>()) {
            if (!c->IsEnabled()) continue;
            Bounds b = c->GetBounds();
            if (any) box.Encapsulate(b);
            else box = b;
            any = true;
        }
    }
    for (const Transform* child : t.Children()) Collect(*child, box, any, renderers);
}

}  // namespace

bool Drivo_BoundsBox(const Transform& root, Bounds& box) {
    bool any = false;
    Collect(root, box, any, true);
    // The flag is still false when this second pass runs, so its first collider replaces the box
    // just as a first renderer would.
    if (!any) Collect(root, box, any, false);
    return any;
}

float Drivo_MeasureBounds(const Transform& root) {
    Bounds box;
    if (!Drivo_BoundsBox(root, box)) return 0;
    Vec3 s = box.Size();
    // For a box of 2.5 by 3.8 by 12 metres this gives 12.
    return std::max({s.x, s.y, s.z});
}

// ---- hood and wheel -------------------------------------------------------------------------

void Drivo_HoodCamera::OnCreate() { restLocalRotation_ = GetTransform().LocalRotation(); }

void Drivo_HoodCamera::Settle() {
    GetTransform().SetLocalRotation(restLocalRotation_);
    // Read back in world space because OnFrame blends world rotations; an old value here would
    // make the next frame swing back towards the earlier tilt.
    shown_ = GetTransform().Rotation();
    hasShown_ = true;
}

void Drivo_HoodCamera::OnFrame() {
    Transform* parent = GetTransform().Parent();
    if (!parent) return;
    Quat rest = parent->Rotation() * restLocalRotation_;
    if (!hasShown_) {
        Settle();
        return;
    }
    // The share of the gap closed grows with the frame time but stays below 1, so the anchor
    // cannot overshoot: at stiffness 10, a 0.1 s frame closes about 63%.
    float t = 1.0f - std::exp(-std::max(stiffness, 0.0f) * Time::Delta());
    shown_ = Slerp(shown_, rest, t);
    GetTransform().SetRotation(shown_);
}

void Drivo_HoodCamera::Register() {
    RegisterType<Drivo_HoodCamera>("Drivo_HoodCamera").Field("stiffness", &Drivo_HoodCamera::stiffness).Op("Settle", &Drivo_HoodCamera::Settle);
}

void Drivo_WheelCamera::Register() { RegisterType<Drivo_WheelCamera>("Drivo_WheelCamera"); }

// ---- fixed ----------------------------------------------------------------------------------

Drivo_FixedCamera& Drivo_FixedCamera::Instance() { return SingleInstance<Drivo_FixedCamera>("Drivo_FixedCamera"); }

bool Drivo_FixedCamera::Sees(Vec3 spot) const {
    Drivo_Vehicle* v = Player();
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!v || !world) return true;
    RaycastHit hit;
    // As an unsigned value the default mask of -5 is 0xFFFFFFFB, every bit but bit 2.
    if (!world->Linecast(spot, AimPoint(*v), hit, static_cast<uint32_t>(obstacleMask), false)) return true;
    // The line ends just above the vehicle's origin, so it may well meet the vehicle's own
    // colliders; those must not count as an obstacle.
    if (hit.body && hit.body == v->Body()) return true;
    return hit.object && hit.object->GetTransform().IsChildOf(v->GetTransform());
}

void Drivo_FixedCamera::ChangePosition() {
    Drivo_Vehicle* v = Player();
    if (!v) return;
    const Transform& vt = v->GetTransform();
    Vec3 travel = v->Body() ? v->Body()->Velocity() : Vec3();
    // Flattened before the length is tested, so a vehicle that is only falling counts as standing
    // still and its heading is used.
    travel.y = 0;
    if (travel.Length() < 1.0f) travel = Vec3(vt.Forward().x, 0, vt.Forward().z);
    if (travel.Length() < 1e-3f) travel = Vec3::Forward();
    travel = travel.Normalized();
    // Both inputs are unit vectors at right angles, so this is level as well: travel along +Z
    // gives +X, the side tried first.
    Vec3 side = Cross(Vec3::Up(), travel).Normalized();
    PhysicsWorld* world = PhysicsWorld::Current();

    Vec3 first;
    bool haveFirst = false;
    for (float ahead : {1.0f, 0.6f, 0.3f}) {
        for (float s : {1.0f, -1.0f}) {
            Vec3 spot = vt.Position() + travel * (distanceAhead * ahead) + side * (sideOffset * s);
            RaycastHit ground;
            float groundY = vt.Position().y;
            if (world && world->Raycast(spot + Vec3(0, 100, 0), Vec3(0, -1, 0), 200, ground,
                                        static_cast<uint32_t>(obstacleMask), false))
                groundY = ground.point.y;
            spot.y = groundY + height;
            if (!haveFirst) {
                // Kept as the fallback: when all six candidates are blocked, the rig still moves
                // to the farthest one instead of staying at its old spot.
                first = spot;
                haveFirst = true;
            }
            if (Sees(spot)) {
                GetTransform().SetPosition(spot);
                GetTransform().LookAt(AimPoint(*v));
                return;
            }
        }
    }
    GetTransform().SetPosition(first);
    GetTransform().LookAt(AimPoint(*v));
}

void Drivo_FixedCamera::OnFrame() {
    const bool justStarted = canTrackNow && !wasTracking_;
    // Stored before the early return, so switching tracking off and on again counts as a new
    // start.
    wasTracking_ = canTrackNow;
    if (!canTrackNow) return;
    Drivo_Vehicle* v = Player();
    if (!v) return;
    sinceCheck_ += Time::Delta();
    // The spot is checked at once when tracking starts, so the view never opens from a stale
    // spot left far behind (or from where the rig was made).
    if (sinceCheck_ >= checkInterval || justStarted) {
        sinceCheck_ = 0;
        Vec3 here = GetTransform().Position();
        if (Distance(here, v->GetTransform().Position()) > maxDistance || !Sees(here)) ChangePosition();
    }
    GetTransform().LookAt(AimPoint(*v));
}

void Drivo_FixedCamera::Register() {
    RegisterType<Drivo_FixedCamera>("Drivo_FixedCamera")
        .Field("canTrackNow", &Drivo_FixedCamera::canTrackNow)
        .Field("distanceAhead", &Drivo_FixedCamera::distanceAhead)
        .Field("sideOffset", &Drivo_FixedCamera::sideOffset)
        .Field("height", &Drivo_FixedCamera::height)
        .Field("maxDistance", &Drivo_FixedCamera::maxDistance)
        .Field("checkInterval", &Drivo_FixedCamera::checkInterval)
        .Field("obstacleMask", &Drivo_FixedCamera::obstacleMask)
        .Op("ChangePosition", &Drivo_FixedCamera::ChangePosition);
}

// ---- cinematic ------------------------------------------------------------------------------

Drivo_CinematicCamera& Drivo_CinematicCamera::Instance() {
    return SingleInstance<Drivo_CinematicCamera>("Drivo_CinematicCamera");
}

void Drivo_CinematicCamera::OnCreate() { Pivot(); }

Transform& Drivo_CinematicCamera::Pivot() {
    // An assigned pivot wins, then a child of that name, then a new object. The result is stored,
    // so later frames skip the search.
    if (SceneObject* p = pivot.Get()) return p->GetTransform();
    Transform* found = GetTransform().Find("Pivot");
    if (!found) {
        SceneObject* made = Engine::Current().CreateObject("Pivot", &GetTransform());
        // The same place OnFrame computes for angle 0, where the sine is 0 and the cosine 1.
        made->GetTransform().SetLocalPosition({0, height, radius});
        found = &made->GetTransform();
    }
    pivot = Ref<SceneObject>(&found->Object());
    return *found;
}

void Drivo_CinematicCamera::OnFrame() {
    Drivo_Vehicle* v = Player();
    if (!v) return;
    Transform& p = Pivot();
    // Wrapping keeps the angle small however long the rig runs: 359 plus 2 becomes 1. At the
    // default speed a full turn takes 30 s.
    angle_ = Repeat(angle_ + orbitSpeed * Time::Delta(), 360);
    // Only the vehicle's position is taken over, so its turning and tilting do not swing the
    // orbit.
    GetTransform().SetPositionAndRotation(v->GetTransform().Position(), Quat::Identity());
    float a = angle_ * kDeg2Rad;
    p.SetLocalPosition({std::sin(a) * radius, height, std::cos(a) * radius});
    p.LookAt(AimPoint(*v));
    // The sine runs from -1 to 1, and halving it and adding 0.5 maps that onto 0 to 1 for the
    // blend between the two limits.
    targetFOV = Lerp(minFieldOfView, maxFieldOfView, 0.5f + 0.5f * std::sin(a * 2));
}

void Drivo_CinematicCamera::Register() {
    RegisterType<Drivo_CinematicCamera>("Drivo_CinematicCamera")
        .Field("pivot", &Drivo_CinematicCamera::pivot)
        .Field("targetFOV", &Drivo_CinematicCamera::targetFOV)
        .Field("radius", &Drivo_CinematicCamera::radius)
        .Field("height", &Drivo_CinematicCamera::height)
        .Field("orbitSpeed", &Drivo_CinematicCamera::orbitSpeed)
        .Field("minFieldOfView", &Drivo_CinematicCamera::minFieldOfView)
        .Field("maxFieldOfView", &Drivo_CinematicCamera::maxFieldOfView);
}

}  // namespace furrow
