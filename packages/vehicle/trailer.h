// Trailer and HitchPoint: coupling a trailer to a towing vehicle.
//
// A HitchPoint marks where a vehicle tows (a child object of the vehicle near its rear).
// A Trailer sits on the trailer's root, next to its RigidBody; `coupling` is the trailer's
// coupling point (the trailer's own object when unset). Every physics step while unhitched and
// `autoHitch`, the trailer hitches to the nearest enabled hitch point within `hitchReach` of its
// coupling; Hitch() (a button) takes the nearest within `manualReach`. After an Unhitch the
// trailer waits until the hitch point has moved away (beyond 1.5 × hitchReach) before it may
// hitch on its own again.
//
// Hitching, in order: the trailer's body becomes non-kinematic; a HitchJoint on the trailer
// joins it to the towing vehicle's body (anchors: the coupling and the hitch point, which the
// joint pulls together); the game's hooks run — the "TrailerAttached" operation of
// `cargoManager` when set, then `onAttached` when set — and `Destinationtrigger` is destroyed 3 s
// later; finally the followed camera's AutoFocus(trailer, vehicle) starts when that camera has
// TPSAutoFocus on. Unhitch() breaks the joint, runs `onDetached` and the camera's AutoFocus()
// (same condition).
#pragma once
#include <functional>
#include <vector>

#include "core/math.h"
#include "core/script.h"

namespace furrow {
class HitchJoint;
class RigidBody;
}  // namespace furrow

namespace furrow::vehicle {

class HitchPoint : public Script {
public:
    // Enabled hitch points on active objects (entries may read null; skip them).
    static const std::vector<Ref<HitchPoint>>& AllEnabled();
    // The body that tows from here (the nearest up the chain), or nullptr.
    RigidBody* Body() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Register();
};

class Trailer : public Script {
public:
    Ref<SceneObject> coupling;
    float hitchReach = 1.2f;   // metres
    float manualReach = 3.0f;  // metres, for Hitch()
    bool autoHitch = true;
    float yawLimit = 80;
    float pitchLimit = 15;
    float rollLimit = 10;
    // The game's hooks.
    Ref<Script> cargoManager;  // "path:Type" of the game's cargo script
    Ref<SceneObject> Destinationtrigger;
    std::function<void()> onAttached;
    std::function<void()> onDetached;

    bool IsAttached() const;
    HitchPoint* AttachedTo() const { return hitchPoint_.Get(); }
    HitchJoint* Joint() const;
    Vec3 CouplingPosition() const;

    // Hitches to the nearest hitch point within manualReach; false when none is.
    bool TryHitch();
    void Hitch() { TryHitch(); }
    void Unhitch();
    void ToggleHitch();

    void OnPhysicsStep() override;
    static void Register();

private:
    HitchPoint* Nearest(float reach) const;
    void Attach(HitchPoint& point);
    void FocusCamera(bool attached);

    Ref<HitchJoint> joint_;
    Ref<HitchPoint> hitchPoint_;
    Ref<HitchPoint> lastPoint_;
    bool armed_ = true;
};

}  // namespace furrow::vehicle
