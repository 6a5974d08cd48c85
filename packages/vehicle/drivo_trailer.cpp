/*
 * Couples a trailer to a towing body with a joint that is created on attaching and broken on
 * release. Enabled hitch points keep themselves in a shared list, which the trailer searches on
 * physics steps for automatic hitching or on request with a separate reach. Attach and Unhitch
 * update the joint state first, then run callbacks and refocus the camera. After a release,
 * automatic hitching stays disarmed until the trailer is clear of the last hitch point.
 */
#include "packages/vehicle/drivo_trailer.h"

#include <algorithm>

#include "core/engine.h"
#include "core/log.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"
#include "packages/vehicle/drivo_camera_interface.h"
#include "packages/vehicle/drivo_scene_manager.h"

namespace furrow {

using namespace Mathf;
namespace {

std::vector<Ref<Drivo_HitchPoint>>& HitchPoints() {
    static std::vector<Ref<Drivo_HitchPoint>> list;
    return list;
}

constexpr float kDestinationDelay = 3;

}  // namespace

const std::vector<Ref<Drivo_HitchPoint>>& Drivo_HitchPoint::AllEnabled() { return HitchPoints(); }

// The point may sit on a child object; the body found through its parents is the one that tows.
RigidBody* Drivo_HitchPoint::Body() const { return Object().GetComponentInParent<RigidBody>(); }

void Drivo_HitchPoint::OnEnable() {
    auto& list = HitchPoints();
    std::erase_if(list, [](const Ref<Drivo_HitchPoint>& r) { return !r; });
    list.push_back(Ref<Drivo_HitchPoint>(this));
}

void Drivo_HitchPoint::OnDisable() {
    std::erase_if(HitchPoints(), [this](const Ref<Drivo_HitchPoint>& r) { return !r || r.Get() == this; });
}

void Drivo_HitchPoint::Register() { RegisterType<Drivo_HitchPoint>("Drivo_HitchPoint"); }

HitchJoint* Drivo_Trailer::Joint() const { return joint_.Get(); }

// A broken joint or a vanished hitch point counts as detached even though Unhitch has not run, so
// the stored references alone do not prove a connection.
bool Drivo_Trailer::IsAttached() const {
    HitchJoint* j = joint_.Get();
    return j && !j->IsBroken() && hitchPoint_;
}

// Without a coupling object, the trailer's own origin serves as the coupling point.
Vec3 Drivo_Trailer::CouplingPosition() const {
    const SceneObject* c = coupling.Get();
    return c ? c->GetTransform().Position() : GetTransform().Position();
}

Drivo_HitchPoint* Drivo_Trailer::Nearest(float reach) const {
    Drivo_HitchPoint* best = nullptr;
    // Starting from reach makes it the search limit: with reach 2, points at 1.5 and 0.8 yield the
    // one at 0.8, and a point at exactly 2 still counts.
    float bestDistance = reach;
    const Vec3 here = CouplingPosition();
    RigidBody* own = GetComponent<RigidBody>();
    for (const Ref<Drivo_HitchPoint>& ref : Drivo_HitchPoint::AllEnabled()) {
        Drivo_HitchPoint* p = ref.Get();
        if (!p || !p->IsActiveAndEnabled()) continue;
        RigidBody* body = p->Body();
        // Skips points that have no body to pull with, and the trailer's own points, which would
        // join it to itself.
        if (!body || body == own) continue;
        float d = Distance(p->GetTransform().Position(), here);
        if (d <= bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

bool Drivo_Trailer::TryHitch() {
    if (IsAttached()) return true;
    // A manual request does not look at armed_, so it can hitch again right after a release.
    Drivo_HitchPoint* p = Nearest(manualReach);
    if (!p) return false;
    Attach(*p);
    return true;
}

void Drivo_Trailer::ToggleHitch() {
    if (IsAttached()) Unhitch();
    else TryHitch();
}

void Drivo_Trailer::OnPhysicsStep() {
    if (IsAttached()) return;
    if (!armed_) {
        // Re-arm once the vehicle we let go of has pulled away.
        Drivo_HitchPoint* last = lastPoint_.Get();
        // The margin beyond hitchReach prevents flipping between states at the edge: with a reach
        // of 1, the gap must exceed 1.5. If the last point is gone, arming is immediate.
        if (!last || Distance(last->GetTransform().Position(), CouplingPosition()) > hitchReach * 1.5f) armed_ = true;
        return;
    }
    if (!autoHitch) return;
    if (Drivo_HitchPoint* p = Nearest(hitchReach)) Attach(*p);
}

void Drivo_Trailer::Attach(Drivo_HitchPoint& point) {
    RigidBody* own = GetComponent<RigidBody>();
    RigidBody* tractor = point.Body();
    if (!own || !tractor) {
        Log::Warning("Drivo_Trailer on \"" + Object().Path() + "\" needs a RigidBody on its object and on the towing vehicle.");
        return;
    }
    // A kinematic body does not respond to joint forces, so a parked trailer must become dynamic
    // before it can be towed.
    own->SetKinematic(false);
    // A joint that broke on its own may still be present, and is removed before its replacement is
    // added.
    if (HitchJoint* old = joint_.Get()) Engine::Current().DestroyNow(old);
    HitchJoint* j = Object().AddComponent<HitchJoint>();
    // Each anchor is given in the local space of its own body, so both stay on the coupling as the
    // bodies move.
    j->anchor = GetTransform().InverseTransformPoint(CouplingPosition());
    j->connectedBody = Ref<RigidBody>(tractor);
    j->connectedAnchor = tractor->GetTransform().InverseTransformPoint(point.GetTransform().Position());
    j->yawLimit = yawLimit;
    j->pitchLimit = pitchLimit;
    j->rollLimit = rollLimit;
    j->enableCollision = false;
    joint_ = Ref<HitchJoint>(j);
    hitchPoint_ = Ref<Drivo_HitchPoint>(&point);
    // Unlike hitchPoint_, this survives Unhitch, which needs it for re-arming.
    lastPoint_ = hitchPoint_;

    if (Script* cargo = cargoManager.Get()) {
        const OpInfo* op = cargo->Type() ? cargo->Type()->FindOp("TrailerAttached") : nullptr;
        // The operation is called by name and only if it takes no argument; otherwise a warning is
        // logged and the trailer stays attached.
        if (op && op->arg == ArgKind::None) op->invoke(*cargo, OpArg{});
        else Log::Warning("Drivo_Trailer: cargoManager " + cargo->TypeName() + " has no operation TrailerAttached.");
    }
    if (onAttached) onAttached();
    if (SceneObject* destination = Destinationtrigger.Get()) Engine::Current().Destroy(destination, kDestinationDelay);
    FocusCamera(true);
}

void Drivo_Trailer::Unhitch() {
    if (!IsAttached()) return;
    if (HitchJoint* j = joint_.Get()) {
        j->Break();
        Engine::Current().Destroy(j);
    }
    joint_ = Ref<HitchJoint>();
    hitchPoint_ = Ref<Drivo_HitchPoint>();
    // The hitch point is usually still within reach here, so without disarming the next physics
    // step could attach it again.
    armed_ = false;
    // Runs after the references are cleared, so a callback that asks IsAttached gets false.
    if (onDetached) onDetached();
    FocusCamera(false);
}

void Drivo_Trailer::FocusCamera(bool attached) {
    Drivo_SceneManager* m = Drivo_SceneManager::Find();
    Drivo_CameraInterface* cam = m ? m->ActiveCamera() : nullptr;
    // Cameras that have automatic focus turned off keep their present framing.
    if (!cam || !cam->TPSAutoFocusEnabled()) return;
    Drivo_HitchPoint* p = lastPoint_.Get();
    RigidBody* tractor = p ? p->Body() : nullptr;
    // While attached, trailer and tractor are framed together; an empty list returns the camera to
    // its own target alone.
    if (attached && tractor) cam->AutoFocus({&GetTransform(), &tractor->GetTransform()});
    else cam->AutoFocus({});
}

void Drivo_Trailer::Register() {
    RegisterType<Drivo_Trailer>("Drivo_Trailer")
        .Field("coupling", &Drivo_Trailer::coupling)
        .Field("hitchReach", &Drivo_Trailer::hitchReach)
        .Field("manualReach", &Drivo_Trailer::manualReach)
        .Field("autoHitch", &Drivo_Trailer::autoHitch)
        .Field("yawLimit", &Drivo_Trailer::yawLimit)
        .Field("pitchLimit", &Drivo_Trailer::pitchLimit)
        .Field("rollLimit", &Drivo_Trailer::rollLimit)
        .Field("cargoManager", &Drivo_Trailer::cargoManager)
        .Field("Destinationtrigger", &Drivo_Trailer::Destinationtrigger)
        .Op("Hitch", &Drivo_Trailer::Hitch)
        .Op("Unhitch", &Drivo_Trailer::Unhitch)
        .Op("ToggleHitch", &Drivo_Trailer::ToggleHitch);
}

}  // namespace furrow
