/*
 * Couples a trailer to a towing body by picking a point from a shared list of enabled hitch points
 * and building a physics joint at run time. The automatic path in OnPhysicsStep and the manual one
 * in TryHitch both go through Nearest to Attach, with different reaches. joint_ and hitchPoint_
 * describe the present coupling, while lastPoint_ outlives it for re-arming and the camera.
 * Unhitch clears armed_, which holds back the automatic path alone.
 */
#include "packages/vehicle/trailer.h"

#include <algorithm>

#include "core/engine.h"
#include "core/log.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"
#include "packages/vehicle/camera_interface.h"
#include "packages/vehicle/scene_manager.h"

namespace furrow::vehicle {

using namespace Mathf;
namespace {

// The list is made on the first call, so it does not depend on the order in which the program's
// statics are initialised.
std::vector<Ref<HitchPoint>>& HitchPoints() {
    static std::vector<Ref<HitchPoint>> list;
    return list;
}

constexpr float kDestinationDelay = 3;

}  // namespace

const std::vector<Ref<HitchPoint>>& HitchPoint::AllEnabled() {
    return HitchPoints();
}

RigidBody* HitchPoint::Body() const {
    return Object().GetComponentInParent<RigidBody>();
}

void HitchPoint::OnEnable() {
    auto& list = HitchPoints();
    std::erase_if(list, [](const Ref<HitchPoint>& r) { return !r; });
    list.push_back(Ref<HitchPoint>(this));
}

void HitchPoint::OnDisable() {
    std::erase_if(HitchPoints(),
                  [this](const Ref<HitchPoint>& r) { return !r || r.Get() == this; });
}

void HitchPoint::Register() {
    RegisterType<HitchPoint>("HitchPoint");
}

HitchJoint* Trailer::Joint() const {
    return joint_.Get();
}

// A joint that broke under load or a hitch point that is gone reads as unattached even while
// joint_ is still set; Attach removes that leftover joint.
bool Trailer::IsAttached() const {
    HitchJoint* j = joint_.Get();
    return j && !j->IsBroken() && hitchPoint_;
}

Vec3 Trailer::CouplingPosition() const {
    const SceneObject* c = coupling.Get();
    return c ? c->GetTransform().Position() : GetTransform().Position();
}

HitchPoint* Trailer::Nearest(float reach) const {
    HitchPoint* best = nullptr;
    // Starting at reach lets one comparison both limit the range and keep the nearest: with reach
    // 1.2, points at 1.0 and then 0.7 are taken in turn and 0.7 wins, while 1.3 never passes.
    float bestDistance = reach;
    const Vec3 here = CouplingPosition();
    RigidBody* own = GetComponent<RigidBody>();
    for (const Ref<HitchPoint>& ref : HitchPoint::AllEnabled()) {
        HitchPoint* p = ref.Get();
        if (!p || !p->IsActiveAndEnabled()) continue;
        RigidBody* body = p->Body();
        // A hitch point carried by the trailer itself must be skipped, or the trailer would be
        // joined to its own body.
        if (!body || body == own) continue;
        float d = Distance(p->GetTransform().Position(), here);
        if (d <= bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

bool Trailer::TryHitch() {
    if (IsAttached()) return true;
    HitchPoint* p = Nearest(manualReach);
    if (!p) return false;
    Attach(*p);
    return true;
}

void Trailer::ToggleHitch() {
    if (IsAttached())
        Unhitch();
    else
        TryHitch();
}

void Trailer::OnPhysicsStep() {
    if (IsAttached()) return;
    if (!armed_) {
        // Re-arm once the vehicle we let go of has pulled away.
        HitchPoint* last = lastPoint_.Get();
        // With the default hitchReach of 1.2 the point must be more than 1.8 m away; the margin
        // keeps the trailer from recoupling at once. A point that no longer exists re-arms it too.
        if (!last ||
            Distance(last->GetTransform().Position(), CouplingPosition()) > hitchReach * 1.5f)
            armed_ = true;
        return;
    }
    if (!autoHitch) return;
    if (HitchPoint* p = Nearest(hitchReach)) Attach(*p);
}

void Trailer::Attach(HitchPoint& point) {
    RigidBody* own = GetComponent<RigidBody>();
    RigidBody* tractor = point.Body();
    if (!own || !tractor) {
        Log::Warning("Trailer on \"" + Object().Path() +
                     "\" needs a RigidBody on its object and on the towing vehicle.");
        return;
    }
    // A kinematic body ignores joint forces, so the trailer could not be towed without this.
    own->SetKinematic(false);
    // Removed at once, so the old joint is gone before a new one is added to the same object.
    if (HitchJoint* old = joint_.Get()) Engine::Current().DestroyNow(old);
    HitchJoint* j = Object().AddComponent<HitchJoint>();
    // Each anchor is stored in its own body's local space, hence the two different transforms.
    j->anchor = GetTransform().InverseTransformPoint(CouplingPosition());
    j->connectedBody = Ref<RigidBody>(tractor);
    j->connectedAnchor =
        tractor->GetTransform().InverseTransformPoint(point.GetTransform().Position());
    j->yawLimit = yawLimit;
    j->pitchLimit = pitchLimit;
    j->rollLimit = rollLimit;
    j->enableCollision = false;
    joint_ = Ref<HitchJoint>(j);
    hitchPoint_ = Ref<HitchPoint>(&point);
    lastPoint_ = hitchPoint_;

    if (Script* cargo = cargoManager.Get()) {
        // The hook is found by name and must take no argument; otherwise a warning is logged and
        // the coupling still stands.
        const OpInfo* op = cargo->Type() ? cargo->Type()->FindOp("TrailerAttached") : nullptr;
        if (op && op->arg == ArgKind::None)
            op->invoke(*cargo, OpArg{});
        else
            Log::Warning("Trailer: cargoManager " + cargo->TypeName() +
                         " has no operation TrailerAttached.");
    }
    if (onAttached) onAttached();
    if (SceneObject* destination = Destinationtrigger.Get())
        Engine::Current().Destroy(destination, kDestinationDelay);
    FocusCamera(true);
}

void Trailer::Unhitch() {
    if (!IsAttached()) return;
    if (HitchJoint* j = joint_.Get()) {
        j->Break();
        Engine::Current().Destroy(j);
    }
    // State is cleared before onDetached runs, so a callback that asks IsAttached gets false.
    joint_ = Ref<HitchJoint>();
    hitchPoint_ = Ref<HitchPoint>();
    armed_ = false;
    if (onDetached) onDetached();
    FocusCamera(false);
}

void Trailer::FocusCamera(bool attached) {
    // Find rather than Instance, so that focusing never creates a manager.
    SceneManager* m = SceneManager::Find();
    CameraInterface* cam = m ? m->ActiveCamera() : nullptr;
    if (!cam || !cam->TPSAutoFocusEnabled()) return;
    HitchPoint* p = lastPoint_.Get();
    RigidBody* tractor = p ? p->Body() : nullptr;
    if (attached && tractor)
        cam->AutoFocus({&GetTransform(), &tractor->GetTransform()});
    else
        cam->AutoFocus({});
}

void Trailer::Register() {
    // Registered apart from the game's own "Trailer" script, which sits beside it.
    RegisterType<Trailer>("TrailerHitch")
        .Field("coupling", &Trailer::coupling)
        .Field("hitchReach", &Trailer::hitchReach)
        .Field("manualReach", &Trailer::manualReach)
        .Field("autoHitch", &Trailer::autoHitch)
        .Field("yawLimit", &Trailer::yawLimit)
        .Field("pitchLimit", &Trailer::pitchLimit)
        .Field("rollLimit", &Trailer::rollLimit)
        .Field("cargoManager", &Trailer::cargoManager)
        .Field("Destinationtrigger", &Trailer::Destinationtrigger)
        .Op("Hitch", &Trailer::Hitch)
        .Op("Unhitch", &Trailer::Unhitch)
        .Op("ToggleHitch", &Trailer::ToggleHitch);
}

}  // namespace furrow::vehicle
