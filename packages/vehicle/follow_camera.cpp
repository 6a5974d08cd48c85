/*
 * Places its own transform after each frame relative to a target vehicle, either as a child of the
 * vehicle's hood anchor or free in the scene, eased towards a point behind the vehicle. Target,
 * orbit yaw, look-back state and focus distance are stored as calls and events arrive, and Place
 * reads them together. A new target or a view change also sets a one-shot snap flag, so the next
 * placement jumps there instead of gliding across the scene.
 */
#include "packages/vehicle/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "core/time.h"
#include "packages/vehicle/camera_rigs.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/vehicle.h"

namespace furrow::vehicle {

using namespace Mathf;

Vehicle* FollowCamera::Target() const {
    return target_.Get();
}

void FollowCamera::OnEnable() {
    if (focusDistance_ <= 0) focusDistance_ = distance;
    changeHandler_ = InputManager::OnChangeCamera.Add(*this, [this] { ChangeCamera(); });
    lookHandler_ = InputManager::OnLookBack.Add(*this, [this](bool held) { lookBack_ = held; });
    // Raised last because a scene manager may answer inside this call by way of SetTarget, which
    // can run AutoFocus and replace the focus distance set above.
    CameraInterface::OnKestCameraSpawned.Raise(Object());
}

void FollowCamera::OnDisable() {
    InputManager::OnChangeCamera.Remove(changeHandler_);
    InputManager::OnLookBack.Remove(lookHandler_);
    changeHandler_ = lookHandler_ = 0;
}

void FollowCamera::SetTarget(Vehicle* vehicle) {
    target_ = Ref<Vehicle>(vehicle);
    orbitYaw_ = 0;
    snapNext_ = true;
    if (TPSAutoFocus) AutoFocus({});
}

void FollowCamera::RemoveTarget() {
    target_ = Ref<Vehicle>();
    GetTransform().SetParent(nullptr, true);
}

void FollowCamera::ChangeCamera() {
    Vehicle* v = target_.Get();
    bool hasHood = v && v->Object().GetComponentInChildren<HoodCamera>();
    hoodView = !hoodView && hasHood;
    if (!hoodView) GetTransform().SetParent(nullptr, true);
    snapNext_ = true;
}

void FollowCamera::OnDrag(float dx, float dy) {
    orbitYaw_ = Repeat(orbitYaw_ + dx * dragDegreesPerPixel, 360);
}

void FollowCamera::AutoFocus(std::initializer_list<Transform*> subjects) {
    float size = 0;
    if (subjects.size() == 0) {
        if (Vehicle* v = target_.Get()) size = MeasureBounds(v->GetTransform());
    } else {
        // Several subjects stand one behind the other: their sizes add up.
        for (Transform* t : subjects) size += t ? MeasureBounds(*t) : 0;
    }
    // The base distance is the floor: with distance 10, a size of 5 gives 8 and stays at 10, a
    // size of 10 gives 16.
    focusDistance_ = std::max(distance, size * 1.6f);
}

void FollowCamera::OnAfterFrame() {
    Place(snapNext_);
    snapNext_ = false;
}

void FollowCamera::Place(bool snap) {
    Vehicle* v = target_.Get();
    if (!v || !v->Object().IsActiveInHierarchy()) return;
    Transform& me = GetTransform();
    if (hoodView) {
        if (auto* hood = v->Object().GetComponentInChildren<HoodCamera>()) {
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
    // A vehicle pointing straight up or down has no horizontal heading to normalise, so the
    // world's forward stands in.
    if (flat.Length() < 1e-3f) flat = Vec3::Forward();
    flat = flat.Normalized();
    float yaw = orbitYaw_ + (lookBack_ ? 180.0f : 0.0f);
    Vec3 back = Quat::Euler(0, yaw, 0) * -flat;
    float d = std::max(focusDistance_, 1.0f);
    // Height grows with the distance to keep the viewing angle: distance 10, height 4 and focus 16
    // give 6.4.
    Vec3 goal = vt.Position() + back * d + Vec3(0, height * d / std::max(distance, 1.0f), 0);
    // The exponential makes the easing independent of the frame rate: damping 4 over 0.1 s closes
    // about 33% of the gap to a resting goal, in one frame or in ten.
    float t = snap ? 1.0f : 1.0f - std::exp(-std::max(damping, 0.0f) * Time::Delta());
    me.SetPosition(Lerp(me.Position(), goal, t));
    me.LookAt(vt.Position() + Vec3(0, 1.2f, 0));
}

void FollowCamera::Register() {
    RegisterType<FollowCamera>("FollowCamera")
        .Field("distance", &FollowCamera::distance)
        .Field("height", &FollowCamera::height)
        .Field("damping", &FollowCamera::damping)
        .Field("dragDegreesPerPixel", &FollowCamera::dragDegreesPerPixel)
        .Field("TPSAutoFocus", &FollowCamera::TPSAutoFocus)
        .Field("hoodView", &FollowCamera::hoodView)
        .Op("ChangeCamera", &FollowCamera::ChangeCamera)
        .Op("RemoveTarget", &FollowCamera::RemoveTarget);
}

}  // namespace furrow::vehicle
