/*
 * Places a camera each frame either behind its target vehicle or on the vehicle's hood, as
 * hoodView selects. Enabling it subscribes to the input events and then announces the camera,
 * which may bring a SetTarget call back at once. Focus, drag and look-back calls only change
 * stored state; Place reads that state after the frame and moves the transform. Changes of target
 * or view request a snap, so the camera does not glide across the scene.
 */
#include "packages/vehicle/drivo_follow_camera.h"

#include <algorithm>
#include <cmath>

#include "core/time.h"
#include "packages/vehicle/drivo_camera_rigs.h"
#include "packages/vehicle/drivo_input_manager.h"
#include "packages/vehicle/drivo_vehicle.h"

namespace furrow {

using namespace Mathf;

Drivo_Vehicle* Drivo_FollowCamera::Target() const { return target_.Get(); }

void Drivo_FollowCamera::OnEnable() {
    // Zero or less means no focus distance was set yet; one computed by an earlier AutoFocus is
    // kept.
    if (focusDistance_ <= 0) focusDistance_ = distance;
    changeHandler_ = Drivo_InputManager::OnChangeCamera.Add([this] { ChangeCamera(); });
    lookHandler_ = Drivo_InputManager::OnLookBack.Add([this](bool held) { lookBack_ = held; });
    Drivo_CameraInterface::OnKestCameraSpawned.Raise(Object());
}

void Drivo_FollowCamera::OnDisable() {
    Drivo_InputManager::OnChangeCamera.Remove(changeHandler_);
    Drivo_InputManager::OnLookBack.Remove(lookHandler_);
    changeHandler_ = lookHandler_ = 0;
}

void Drivo_FollowCamera::SetTarget(Drivo_Vehicle* vehicle) {
    target_ = Ref<Drivo_Vehicle>(vehicle);
    orbitYaw_ = 0;
    snapNext_ = true;
    // Measuring needs target_ already set, because an empty list means "the current target".
    if (TPSAutoFocus) AutoFocus({});
}

void Drivo_FollowCamera::RemoveTarget() {
    target_ = Ref<Drivo_Vehicle>();
    GetTransform().SetParent(nullptr, true);
}

void Drivo_FollowCamera::ChangeCamera() {
    Drivo_Vehicle* v = target_.Get();
    bool hasHood = v && v->Object().GetComponentInChildren<Drivo_HoodCamera>();
    // Turning hood view on needs a hood on the target, while turning it off is always possible.
    hoodView = !hoodView && hasHood;
    if (!hoodView) GetTransform().SetParent(nullptr, true);
    snapNext_ = true;
}

void Drivo_FollowCamera::OnDrag(float dx, float dy) { orbitYaw_ = Repeat(orbitYaw_ + dx * dragDegreesPerPixel, 360); }

void Drivo_FollowCamera::AutoFocus(std::initializer_list<Transform*> subjects) {
    float size = 0;
    if (subjects.size() == 0) {
        if (Drivo_Vehicle* v = target_.Get()) size = Drivo_MeasureBounds(v->GetTransform());
    } else {
        // Several subjects stand one behind the other: their sizes add up.
        for (Transform* t : subjects) size += t ? Drivo_MeasureBounds(*t) : 0;
    }
    // Focusing never brings the camera nearer than distance: with distance 6, a size of 3 gives
    // max(6, 4.8) = 6 and a size of 10 gives 16.
    focusDistance_ = std::max(distance, size * 1.6f);
}

void Drivo_FollowCamera::OnAfterFrame() {
    Place(snapNext_);
    snapNext_ = false;
}

void Drivo_FollowCamera::Place(bool snap) {
    Drivo_Vehicle* v = target_.Get();
    if (!v || !v->Object().IsActiveInHierarchy()) return;
    Transform& me = GetTransform();
    if (hoodView) {
        if (auto* hood = v->Object().GetComponentInChildren<Drivo_HoodCamera>()) {
            if (me.Parent() != &hood->GetTransform()) {
                me.SetParent(&hood->GetTransform(), false);
                hood->Settle();
            }
            me.SetLocalPosition({});
            me.SetLocalRotation(lookBack_ ? Quat::Euler(0, 180, 0) : Quat::Identity());
            return;
        }
        hoodView = false;
    }
    const Transform& vt = v->GetTransform();
    Vec3 flat(vt.Forward().x, 0, vt.Forward().z);
    // A vehicle pointing almost straight up or down has no usable heading, and normalizing so
    // short a vector would be unstable.
    if (flat.Length() < 1e-3f) flat = Vec3::Forward();
    flat = flat.Normalized();
    float yaw = orbitYaw_ + (lookBack_ ? 180.0f : 0.0f);
    Vec3 back = Quat::Euler(0, yaw, 0) * -flat;
    float d = std::max(focusDistance_, 1.0f);
    // Height grows with the focus distance to hold the viewing angle: height 2 at distance 6
    // becomes 4 when d is 12.
    Vec3 goal = vt.Position() + back * d + Vec3(0, height * d / std::max(distance, 1.0f), 0);
    // Exponential smoothing makes the approach independent of frame rate. Damping 5 with a delta
    // of 0.02 covers about 9.5% of the gap; damping 0 moves only on a snap.
    float t = snap ? 1.0f : 1.0f - std::exp(-std::max(damping, 0.0f) * Time::Delta());
    me.SetPosition(Lerp(me.Position(), goal, t));
    me.LookAt(vt.Position() + Vec3(0, 1.2f, 0));
}

void Drivo_FollowCamera::Register() {
    RegisterType<Drivo_FollowCamera>("Drivo_FollowCamera")
        .Field("distance", &Drivo_FollowCamera::distance)
        .Field("height", &Drivo_FollowCamera::height)
        .Field("damping", &Drivo_FollowCamera::damping)
        .Field("dragDegreesPerPixel", &Drivo_FollowCamera::dragDegreesPerPixel)
        .Field("TPSAutoFocus", &Drivo_FollowCamera::TPSAutoFocus)
        .Field("hoodView", &Drivo_FollowCamera::hoodView)
        .Op("ChangeCamera", &Drivo_FollowCamera::ChangeCamera)
        .Op("RemoveTarget", &Drivo_FollowCamera::RemoveTarget);
}

}  // namespace furrow
