/*
 * Drives a camera rig (root, pivot, camera) that follows one vehicle in six modes. The physics
 * step measures the vehicle's acceleration and tests for a blocked view, OnFrame() smooths values
 * and reads input, and OnAfterFrame() places the rig for the current mode. Mode changes only write
 * cameraMode; OnAfterFrame() notices the difference and runs SetupForNewMode(), which clears the
 * shared state and attaches the root. Chase settings come from the store, are changed by sliders
 * and are written back at once, while the auto-focus fits distance and height only where no stored
 * value exists.
 */
#include "cameras/drivo_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cameras/camera_smoothing.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/time.h"
#include "core/ui.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/terrain_renderer.h"
#include "packages/vehicle/camera_rigs.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/vehicle.h"

namespace furrow {

using namespace Mathf;
using CameraSmoothing::DampAngle;

namespace {

// Auto-focus: distance and height per metre of what is followed.
constexpr float kFocusDistance = 2.8f;
constexpr float kFocusHeight = 0.65f;
// How far the view keeps off a wall or the ground it is pulled in front of.
constexpr float kSurfaceClearance = 0.2f;

// "F1": fixed point, one digit after the separator of the current locale.
void ShowValue(Text* label, float value) {
    if (!label) return;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(value));
    label->text = buffer;
}

bool IsFinite3(float x, float y, float z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

}  // namespace

// ---- target ------------------------------------------------------------------------------------

vehicle::Vehicle* CameraTarget::Vehicle() const {
    return playerVehicle.Get();
}

float CameraTarget::Speed() const {
    vehicle::Vehicle* v = Vehicle();
    return v ? v->Speed() : 0.0f;
}

// Turned into the vehicle's own axes, so z is the speed along it and x the sideways slide. TPS()
// tilts by x and OnPhysicsStep() takes the acceleration from z. A missing vehicle or body counts
// as standing still.
Vec3 CameraTarget::Velocity() const {
    vehicle::Vehicle* v = Vehicle();
    RigidBody* body = v ? v->Body() : nullptr;
    if (!body) return Vec3();
    return v->GetTransform().InverseTransformDirection(body->Velocity());
}

// Looks the anchor up on first use and keeps it; while none is found, each call searches again.
// The kept reference belongs to one vehicle, which is why SetTarget() replaces the whole
// CameraTarget and not just its vehicle.
vehicle::HoodCamera* CameraTarget::HoodCamera() {
    vehicle::Vehicle* v = Vehicle();
    if (!v) return nullptr;
    if (!_hoodCamera)
        _hoodCamera =
            Ref<vehicle::HoodCamera>(v->Object().GetComponentInChildren<vehicle::HoodCamera>(true));
    return _hoodCamera.Get();
}

vehicle::WheelCamera* CameraTarget::WheelCamera() {
    vehicle::Vehicle* v = Vehicle();
    if (!v) return nullptr;
    if (!_wheelCamera)
        _wheelCamera = Ref<vehicle::WheelCamera>(
            v->Object().GetComponentInChildren<vehicle::WheelCamera>(true));
    return _wheelCamera.Get();
}

// ---- rig and lifecycle
// ---------------------------------------------------------------------------

vehicle::FixedCamera& Drivo_Camera::FixedCamera() {
    return vehicle::FixedCamera::Instance();
}
vehicle::CinematicCamera& Drivo_Camera::CinematicCamera() {
    return vehicle::CinematicCamera::Instance();
}

// Leaves a usable rig in place and fills in what is missing. The camera must sit below the root,
// because the pivot between them carries the collision shake and the top view's distance while the
// root carries the placement.
void Drivo_Camera::OnCreate() {
    Camera* cam = Object().GetComponentInChildren<Camera>(true);
    // A camera on the root itself cannot sit below the pivot: the rig is made afresh.
    if (!cam || &cam->Object() == &Object()) {
        BuildRig();
        return;
    }
    actualCamera = Ref<Camera>(cam);
    if (pivot) return;
    Transform& root = GetTransform();
    Transform* p = root.Find("Pivot");
    if (!p) p = &Engine::Current().CreateObject("Pivot", &root)->GetTransform();
    pivot = Ref<SceneObject>(&p->Object());
    p->SetParent(&root, false);
    p->SetLocalPosition(Vec3());
    p->SetLocalRotation(Quat::Identity());
    cam->GetTransform().SetParent(p, true);
}

void Drivo_Camera::BuildRig() {
    Engine& engine = Engine::Current();
    Transform& root = GetTransform();
    Transform* p = root.Find("Pivot");
    if (!p) {
        p = &engine.CreateObject("Pivot", &root)->GetTransform();
        p->SetLocalPosition(Vec3());
        p->SetLocalRotation(Quat::Identity());
    }
    pivot = Ref<SceneObject>(&p->Object());
    if (Camera* old = Object().GetComponentInChildren<Camera>(true)) engine.DestroyNow(old);
    SceneObject* made = engine.CreateObject("Camera", p);
    made->SetTag("MainCamera");
    made->GetTransform().SetLocalPosition(Vec3());
    made->GetTransform().SetLocalRotation(Quat::Identity());
    actualCamera = Ref<Camera>(made->AddComponent<Camera>());
    made->AddComponent<AudioListener>();
}

void Drivo_Camera::OnEnable() {
    ResetCameraVariables();
    if (OnKestCameraSpawned.HasHandlers()) OnKestCameraSpawned.Raise(Object());
    collisionHandler_ = vehicle::Vehicle::OnPlayerCollision.Add(
        *this, [this](vehicle::Vehicle&, const furrow::Collision& c) { Collision(c); });
    changeHandler_ = vehicle::InputManager::OnChangeCamera.Add(*this, [this] { ChangeCamera(); });
    lookBackHandler_ =
        vehicle::InputManager::OnLookBack.Add(*this, [this](bool held) { lookBackNow = held; });
}

void Drivo_Camera::OnDisable() {
    vehicle::Vehicle::OnPlayerCollision.Remove(collisionHandler_);
    vehicle::InputManager::OnChangeCamera.Remove(changeHandler_);
    vehicle::InputManager::OnLookBack.Remove(lookBackHandler_);
    collisionHandler_ = changeHandler_ = lookBackHandler_ = 0;
}

void Drivo_Camera::OnStart() {
    // The scene's values, before the store's: the reset button comes back to them.
    startDistance_ = TPSDistance;
    startHeight_ = TPSHeight;
    startPitch_ = TPSPitch;
    startOffset_ = TPSOffset;
    LoadSettings();
    // Values first, handlers after: nothing is written at start-up.
    ConnectSlider(distanceSlider.Get(), TPSDistance, "OnDistanceSliderValueChanged");
    ConnectSlider(heightSlider.Get(), TPSHeight, "OnHeightSliderValueChanged");
    ConnectSlider(offsetXSlider.Get(), TPSOffset.x, "OnOffsetXSliderValueChanged");
    ConnectSlider(offsetYSlider.Get(), TPSOffset.y, "OnOffsetYSliderValueChanged");
    ConnectSlider(pitchAngleSlider.Get(), TPSPitch, "OnPitchAngleSliderValueChanged");
    ConnectSlider(offsetZSlider.Get(), TPSOffset.z, "OnOffsetZSliderValueChanged");
    // The sliders were set without notifying, so no handler has filled in the labels yet.
    ShowSettings();
    if (Button* b = resetButton.Get()) Bind(b->onClick, "ResetToDefault");
}

// Adds a call to one of this script's operations to a control's list of bindings. The name must be
// one given to Op() in Register(); an unknown name is logged and the control is left without that
// call.
void Drivo_Camera::Bind(UIBindings& to, const char* operation) {
    const TypeInfo* type = TypeOf<Drivo_Camera>();
    const OpInfo* op = type ? type->FindOp(operation) : nullptr;
    if (!op) {
        Log::Error(std::string("Drivo_Camera: operation ") + operation + " is not registered.");
        return;
    }
    UIBinding binding;
    binding.target = Ref<SceneObject>(&Object());
    binding.typeName = type->name;
    binding.operation = operation;
    binding.op = op;
    to.push_back(std::move(binding));
}

void Drivo_Camera::ConnectSlider(Slider* slider, float value, const char* handler) {
    if (!slider) return;
    slider->SetValueWithoutNotify(value);
    Bind(slider->onValueChanged, handler);
}

// ---- targets
// -------------------------------------------------------------------------------------

vehicle::Vehicle* Drivo_Camera::FollowedVehicle() const {
    // A vehicle that is switched off counts as none here, although cameraTarget.Vehicle() still
    // returns it. The placement code asks this method, so the view rests until the vehicle is
    // active again.
    vehicle::Vehicle* v = cameraTarget.Vehicle();
    return v && v->Object().IsActiveInHierarchy() ? v : nullptr;
}

// Switches to another vehicle, or to none for null. The rig is set up for the mode already chosen,
// so the mode survives a change of vehicle.
void Drivo_Camera::SetTarget(vehicle::Vehicle* vehicle) {
    if (!vehicle) {
        RemoveTarget();
        return;
    }
    // A fresh value drops the hood and wheel anchors found on the previous vehicle.
    cameraTarget = CameraTarget{};
    cameraTarget.playerVehicle = Ref<vehicle::Vehicle>(vehicle);
    Bounds box;
    const Transform& vt = vehicle->GetTransform();
    // The middle of the vehicle's bounds, stored in its own space so that FocusPoint() can follow
    // its movement and turning. Without bounds the vehicle's origin serves.
    focusLocal_ = vehicle::BoundsBox(vt, box) ? vt.InverseTransformPoint(box.center) : Vec3();
    if (TPSAutoFocus) AutoFocus();
    SetupForNewMode();
    // The chase smoothing starts from the new vehicle's attitude, not from where the last one
    // pointed.
    TPSLastRotation_ = vehicle->GetTransform().Rotation();
}

// Detaches the root, since in the hood and wheel modes it hangs on the vehicle and would go
// wherever that goes. The view then stays where it was.
void Drivo_Camera::RemoveTarget() {
    GetTransform().SetParent(nullptr, true);
    cameraTarget.playerVehicle = Ref<vehicle::Vehicle>();
}

vehicle::InputManager& Drivo_Camera::InputManager() {
    if (vehicle::InputManager* m = inputManager_.Get()) return *m;
    vehicle::InputManager& m = vehicle::InputManager::Instance();
    inputManager_ = Ref<vehicle::InputManager>(&m);
    return m;
}

// ---- per frame
// ------------------------------------------------------------------------------------

void Drivo_Camera::OnFrame() {
    const float dt = Time::Delta();
    timeSinceSpawn_ += dt;
    acceleration_Smoothed =
        CameraSmoothing::Damp(acceleration_Smoothed, acceleration, accelerationVelocity_, 0.3f, dt);
    Camera* cam = actualCamera.Get();
    if (isRendering) {
        if (cam && !cam->Object().IsActiveSelf()) cam->Object().SetActive(true);
        // Closes a share of the gap each frame: at 60 frames per second 5 / 60, about 8 %. The
        // clamp keeps a frame longer than 0.2 s from overshooting.
        if (cam) cam->fieldOfView += (targetFieldOfView - cam->fieldOfView) * Clamp01(dt * 5);
        if (cameraTarget.Vehicle()) Inputs();
    } else if (cam && cam->Object().IsActiveSelf()) {
        cam->Object().SetActive(false);
    }
}

void Drivo_Camera::Inputs() {
    if (timeSinceSpawn_ < 1) return;
    const vehicle::Drivo_Inputs& in = InputManager().Inputs();
    orbitX_ += in.orbitX;
    // Pitch is kept within its limits, while the heading may add up to more than a full turn;
    // DampAngle() takes the shortest way to it.
    orbitY_ = Clamp(orbitY_ - in.orbitY, minOrbitY, maxOrbitY);
    float t = Clamp01(Time::Delta() * orbitSmooth);
    // The raw orbit jumps with the input and is cleared at once by ORBIT(). The smoothed copies
    // are what the modes show, so the heading glides back.
    orbitX_Smoothed_ = Lerp(orbitX_Smoothed_, orbitX_, t);
    orbitY_Smoothed_ = Lerp(orbitY_Smoothed_, orbitY_, t);
    zoomScroll_ = Clamp(zoomCamera_, minimumScroll, maximumScroll);
}

void Drivo_Camera::OnAfterFrame() {
    // The rig keeps its place while the game is paused or no active vehicle is followed.
    if (!FollowedVehicle() || Time::Scale() <= 0) return;
    switch (cameraMode) {
        case CameraMode::TPS:
            if (useOrbitInTPSCameraMode) ORBIT();
            TPS();
            break;
        case CameraMode::FPS:
            if (useOrbitInHoodCameraMode) ORBIT();
            FPS();
            break;
        case CameraMode::WHEEL:
            WHEEL();
            break;
        case CameraMode::FIXED:
            FIXED();
            break;
        case CameraMode::CINEMATIC:
            CINEMATIC();
            break;
        case CameraMode::TOP:
            TOP();
            break;
    }
    // Catches a change of mode wherever it was made: by a button, the timer or a mode that gave up
    // because its view was blocked. The test comes after the placement, so a fallback made in
    // WHEEL() or CINEMATIC() is set up in the same frame.
    if (cameraMode != lastCameraMode_) SetupForNewMode();
    lastCameraMode_ = cameraMode;
    if (useAutoChangeCamera) {
        autoChangeCameraTimer_ += Time::Delta();
        // Ten seconds of game time. SetupForNewMode() clears the timer too, so a change by hand
        // starts the ten seconds anew.
        if (autoChangeCameraTimer_ >= 10) {
            autoChangeCameraTimer_ = 0;
            ChangeCamera();
        }
    }
}

// Takes the acceleration from the change in the vehicle's local velocity, keeps only the part
// along the vehicle and limits it to 10. Going from 10 to 9.5 in a step of 0.02 s gives -25, which
// becomes -10. The limit also tames the first step after a reset, when lastVelocity is 0.
void Drivo_Camera::OnPhysicsStep() {
    if (!FollowedVehicle()) return;
    CheckIfOccluded();
    Vec3 v = cameraTarget.Velocity();
    float step = Time::Delta();
    acceleration = step > 0 ? (v - lastVelocity) / step : Vec3();
    lastVelocity = v;
    acceleration.x = 0;
    acceleration.y = 0;
    acceleration = ClampMagnitude(acceleration, 10);
}

// ---- modes
// ---------------------------------------------------------------------------------------

void Drivo_Camera::ChangeCamera() {
    // Count 0 (the chase view) is always accepted, so this ends within six steps.
    while (true) {
        ++cameraSwitchCount;
        if (cameraSwitchCount >= 6 || cameraSwitchCount < 0) cameraSwitchCount = 0;
        switch (cameraSwitchCount) {
            case 0:
                cameraMode = CameraMode::TPS;
                return;
            case 1:
                // A mode that is switched off or has no anchor on this vehicle breaks out of the
                // switch only, and the loop tries the next. From count 0, with no hood anchor and
                // the wheel mode off, an allowed fixed mode is reached at count 3.
                if (useHoodCameraMode && cameraTarget.HoodCamera()) {
                    cameraMode = CameraMode::FPS;
                    return;
                }
                break;
            case 2:
                if (useWheelCameraMode && cameraTarget.WheelCamera()) {
                    cameraMode = CameraMode::WHEEL;
                    return;
                }
                break;
            case 3:
                if (useFixedCameraMode) {
                    cameraMode = CameraMode::FIXED;
                    return;
                }
                break;
            case 4:
                if (useCinematicCameraMode) {
                    cameraMode = CameraMode::CINEMATIC;
                    return;
                }
                break;
            case 5:
                if (useTopCameraMode) {
                    cameraMode = CameraMode::TOP;
                    return;
                }
                break;
        }
    }
}

void Drivo_Camera::ChangeCamera(CameraMode mode) {
    // The count is left alone, so the next ChangeCamera() goes on from where the cycle stood, not
    // from this mode.
    cameraMode = mode;
}

void Drivo_Camera::SetupForNewMode() {
    // Must come first: the top view below sets targetPosition_, which this clears.
    ResetCameraVariables();
    vehicle::FixedCamera& fixed = FixedCamera();
    fixed.canTrackNow = false;
    Transform& root = GetTransform();
    // Attaching keeps the local placement; zeroing it then puts the root on the anchor.
    auto attach = [&](Transform& to) {
        root.SetParent(&to, false);
        root.SetLocalPosition(Vec3());
        root.SetLocalRotation(Quat::Identity());
    };
    switch (cameraMode) {
        case CameraMode::TPS:
            root.SetParent(nullptr, true);
            targetFieldOfView = TPSMinimumFOV;
            break;
        case CameraMode::FPS:
            if (vehicle::HoodCamera* hood = cameraTarget.HoodCamera()) {
                attach(hood->GetTransform());
                hood->Settle();
            }
            targetFieldOfView = hoodCameraFOV;
            break;
        case CameraMode::WHEEL:
            if (vehicle::WheelCamera* wheel = cameraTarget.WheelCamera())
                attach(wheel->GetTransform());
            targetFieldOfView = wheelCameraFOV;
            break;
        case CameraMode::FIXED:
            attach(fixed.GetTransform());
            fixed.canTrackNow = true;
            targetFieldOfView = 60;
            break;
        case CameraMode::CINEMATIC:
            attach(CinematicCamera().Pivot());
            targetFieldOfView = 30;
            break;
        case CameraMode::TOP:
            root.SetParent(nullptr, true);
            if (SceneObject* p = pivot.Get()) {
                p->GetTransform().SetLocalPosition(Vec3());
                p->GetTransform().SetLocalRotation(Quat::Identity());
            }
            if (vehicle::Vehicle* v = cameraTarget.Vehicle()) {
                const Transform& vt = v->GetTransform();
                targetPosition_ = vt.Position() + vt.Forward() * topCameraDistanceOffset_;
                root.SetPosition(vt.Position());
            }
            targetFieldOfView = minimumOrtSize;
            break;
    }
}

// Returns the rig to a neutral state before a mode starts. orbitX_Smoothed_, orbitY_Smoothed_ and
// zoomCamera_ are not cleared: the smoothed orbit eases to zero through Inputs(), and the chosen
// zoom comes back from zoomCamera_ there.
void Drivo_Camera::ResetCameraVariables() {
    TPSTiltAngle_ = 0;
    collisionPos_ = Vec3();
    collisionRot_ = Quat::Identity();
    collisionDirection_ = Vec3();
    Camera* cam = actualCamera.Get();
    if (cam) {
        cam->GetTransform().SetLocalPosition(Vec3());
        cam->GetTransform().SetLocalRotation(Quat::Identity());
    }
    if (SceneObject* p = pivot.Get()) {
        p->GetTransform().SetLocalPosition(collisionPos_);
        p->GetTransform().SetLocalRotation(collisionRot_);
    }
    zoomScroll_ = 0;
    TPSStartRotation = Vec3();
    if (cam) cam->orthographic = false;
    // Also keeps a blocked view found in the old mode from ending the new one at once.
    occluded_ = false;
    orbitResetTimer_ = 0;
    orbitX_ = 0;
    orbitY_ = 0;
    lookBackNow = false;
    direction_ = 1;
    lastDirection_ = 1;
    autoChangeCameraTimer_ = 0;
    acceleration = Vec3();
    lastVelocity = Vec3();
    targetPosition_ = Vec3();
}

void Drivo_Camera::SetZoomUsable(bool usable) {
    if (Button* b = zoomin.Get()) b->interactable = usable;
    if (Button* b = zoomout.Get()) b->interactable = usable;
}

// Places the chase view. It smooths the three angles from the last run's rotation, puts the root
// behind the vehicle along them, adds shake and tilt, then moves the view clear of walls and
// ground. zoomIn() and zoomOut() also call it, outside the frame's normal order.
void Drivo_Camera::TPS() {
    vehicle::Vehicle* v = FollowedVehicle();
    if (!v) return;
    SetZoomUsable(true);
    const float dt = Time::Delta();
    Transform& root = GetTransform();
    const Transform& vt = v->GetTransform();
    // The smoothing reads its current angles from the root, so the pitch and tilt added at the end
    // of the last run must be taken off first.
    root.SetRotation(TPSLastRotation_);

    const int32_t seen = v->Direction();
    if (seen != lastDirection_) direction_ = seen;
    lastDirection_ = seen;
    const bool reversing = TPSAutoReverse && direction_ != 1;

    float k = lookBackNow ? 1.0f : TPSRotationDamping;
    // In the air k becomes -500, a smoothing time of 501 s, so the view all but holds its attitude
    // while the vehicle tumbles. The first second of a level is left out.
    if (TPSFreeFall && Time::SinceLevelLoad() >= 1 && !v->IsGrounded()) k = -500;
    // A damping of 0.7 gives 0.3 s. Looking back gives 0, which DecayFor() raises to 0.0001 s, so
    // the view arrives within about a frame.
    const float smoothTime = 1 - k;

    const Vec3 current = root.EulerAngles();
    const Vec3 attitude = vt.EulerAngles();
    float x = 0;
    if (TPSLockX) {
        float goal = (lookBackNow || reversing) ? -attitude.x : attitude.x;
        x = DampAngle(current.x, goal, xVelocity_, smoothTime, dt);
    }
    if (useOrbitInTPSCameraMode && orbitY_ != 0) x = orbitY_Smoothed_;
    // With TPSLockY the orbit is added to the vehicle's heading; without it the orbit alone gives
    // a heading in the world.
    const float headingGoal = TPSLockY ? attitude.y + orbitX_Smoothed_ : orbitX_Smoothed_;
    float y = DampAngle(current.y, headingGoal, yVelocity_,
                        orbitWithRotationDamping ? smoothTime : 0.025f, dt);
    float z = TPSLockZ ? DampAngle(current.z, attitude.z, zVelocity_, smoothTime, dt) : 0.0f;
    // A bad attitude would poison the rig for good: skip the placement for this frame.
    if (!IsFinite3(x, y, z)) return;

    const Quat r = Quat::Euler(x, y, z);
    // Back along the view by the distance and zoom, then the offset in the vehicle's axes, then
    // the height along the world's up, so the height does not lean over with the vehicle.
    Vec3 p = vt.Position() + r * Vec3(0, 0, -(TPSDistance + zoomScroll_)) +
             vt.Rotation() * TPSOffset + Vec3(0, TPSHeight, 0);
    // At the limit of 10 the shift is 10 / 20 = 0.5: the view falls back by that much under full
    // acceleration and closes in under braking.
    if (TPSDynamic) p -= (vt.Rotation() * acceleration_Smoothed) / 20;
    root.SetPositionAndRotation(p, r);

    const float a = Clamp01(dt * 5);
    // The shake has two stages: the goal set by Collision() fades at 5 per second while the pivot
    // chases it at 10 per second, so a blow swings out and back without a jump.
    collisionPos_ = Lerp(collisionPos_, Vec3(), a);
    collisionRot_ = Lerp(collisionRot_, Quat::Identity(), dt * 5);
    if (SceneObject* po = pivot.Get()) {
        Transform& pt = po->GetTransform();
        pt.SetLocalPosition(Lerp(pt.LocalPosition(), collisionPos_, Clamp01(dt * 10)));
        pt.SetLocalRotation(Lerp(pt.LocalRotation(), collisionRot_, dt * 10));
    }

    // Reversing widens the view as well. With limits of 40 and 60, a speed of 75 gives 50 and
    // anything from 150 up gives 60.
    targetFieldOfView = TPSMinimumFOV + (TPSMaximumFOV - TPSMinimumFOV) *
                                            std::min(std::fabs(cameraTarget.Speed()) / 150, 1.0f);

    const float s = cameraTarget.Velocity().x;
    // The clamp carries the sign, and makes the tilt grow with the square of the slide below 1 and
    // in proportion above it. A slide of 10 gives 10 / 250 = 0.04 of TPSTiltMultiplier *
    // TPSTiltMaximum.
    TPSTiltAngle_ = TPSTiltMultiplier * TPSTiltMaximum * (Clamp(s, -1, 1) * std::fabs(s) / 250);

    const Vec3 focus = FocusPoint(*v);
    if (useOcclusion) OccludeRay(focus);
    // Comes after the occlusion step, which can itself bring the view down to the ground.
    KeepAboveGround(focus);
    TPSLastRotation_ = r;
    // Pitch and tilt go on last, in the root's own axes, and stay out of the next run's smoothing.
    root.SetRotation(r * Quat::Euler(TPSPitch, 0, TPSYaw + TPSTiltAngle_));
}

// Only turns the root; its position comes from being a child of the hood anchor. Without an anchor
// the vehicle's own attitude is used.
void Drivo_Camera::FPS() {
    SetZoomUsable(false);
    vehicle::Vehicle* v = FollowedVehicle();
    if (!v) return;
    // The anchor's attitude, not the body's: it looks down the road by its own pitch and takes
    // up the vehicle's bumps with a lag.
    vehicle::HoodCamera* hood = cameraTarget.HoodCamera();
    Quat rotation = hood ? hood->GetTransform().Rotation() : v->GetTransform().Rotation();
    if (useOrbitInHoodCameraMode)
        rotation = rotation * Quat::Euler(orbitY_Smoothed_, orbitX_Smoothed_, 0);
    GetTransform().SetRotation(rotation);
}

void Drivo_Camera::WHEEL() {
    SetZoomUsable(false);
    // The wheel view is placed by its parent alone, so a blocked view is not pulled in but falls
    // back to the chase view. The reset for the new mode clears the flag.
    if (useOcclusion && occluded_) cameraMode = CameraMode::TPS;
}

void Drivo_Camera::FIXED() {
    vehicle::FixedCamera& rig = FixedCamera();
    if (rig.GetTransform().Parent()) rig.GetTransform().SetParent(nullptr, true);
    if (useOcclusion && occluded_) {
        rig.ChangePosition();
        // Cleared here because the mode stays the same, so no reset does it; otherwise the rig
        // would be told to move on again every frame.
        occluded_ = false;
    }
}

void Drivo_Camera::CINEMATIC() {
    vehicle::CinematicCamera& rig = CinematicCamera();
    if (rig.GetTransform().Parent()) rig.GetTransform().SetParent(nullptr, true);
    targetFieldOfView = rig.TargetFieldOfView();
    if (useOcclusion && occluded_) cameraMode = CameraMode::TPS;
}

// Looks at a point that runs ahead of the vehicle with speed, so more of what lies in front is
// seen. At a speed of 50 the offset is half of maximumZDistanceOffset and the size halfway between
// its limits; from 100 up both are full.
void Drivo_Camera::TOP() {
    vehicle::Vehicle* v = FollowedVehicle();
    if (!v) return;
    Camera* cam = actualCamera.Get();
    if (cam) cam->orthographic = useOrthoForTopCamera;
    const float f = std::min(std::fabs(cameraTarget.Speed()) / 100, 1.0f);
    topCameraDistanceOffset_ = maximumZDistanceOffset * f;
    const float size = minimumOrtSize + (maximumOrtSize - minimumOrtSize) * f;
    targetFieldOfView = size;
    if (cam) cam->orthographicSize = size;
    const Transform& vt = v->GetTransform();
    targetPosition_ = vt.Position() + vt.Forward() * topCameraDistanceOffset_;
    GetTransform().SetPositionAndRotation(targetPosition_, Quat::Euler(topCameraAngle));
    // Only the pivot moves back, along the view direction, so the root stays on the point looked
    // at.
    if (SceneObject* p = pivot.Get())
        p->GetTransform().SetLocalPosition(Vec3(0, 0, -topCameraDistance));
}

// Brings the view back after the player lets go. Each change of the orbit restarts the delay,
// which then runs down in game time; once it is over the raw orbit is cleared, if the speed
// condition allows it.
void Drivo_Camera::ORBIT() {
    if (orbitX_ != oldOrbitX_) {
        oldOrbitX_ = orbitX_;
        orbitResetTimer_ = orbitResetDelay;
    }
    if (orbitY_ != oldOrbitY_) {
        oldOrbitY_ = orbitY_;
        orbitResetTimer_ = orbitResetDelay;
    }
    if (orbitResetTimer_ > 0) orbitResetTimer_ -= Time::Delta();
    const bool fastEnough = orbitResetAtAnySpeed || cameraTarget.Speed() >= 25;
    if (orbitReset && fastEnough && orbitResetTimer_ <= 0) {
        orbitX_ = 0;
        orbitY_ = 0;
    }
}

// With an orbitXSpeed of 50 a dx of 100 turns the view 5 degrees. ORBIT() sees the change and
// restarts its delay, and Inputs() brings the pitch within its limits.
void Drivo_Camera::OnDrag(float dx, float dy) {
    orbitX_ += dx * orbitXSpeed / 1000;
    orbitResetTimer_ = 0;
    orbitY_ -= dy * orbitYSpeed / 1000;
}

void Drivo_Camera::OnDrag(Vec2 axes) {
    orbitX_ += axes.x * orbitXSpeed / 10;
    orbitY_ -= axes.y * orbitYSpeed / 10;
    orbitResetTimer_ = 0;
}

// ---- occlusion and shake
// --------------------------------------------------------------------------

bool Drivo_Camera::HitsVehicle(const SceneObject* object) const {
    vehicle::Vehicle* v = cameraTarget.Vehicle();
    // A collider anywhere below the vehicle counts as the vehicle, so its own parts are not taken
    // for something blocking the view. Without a target or an object the answer is no.
    return v && object && object->GetTransform().IsChildOf(v->GetTransform());
}

Vec3 Drivo_Camera::FocusPoint(const vehicle::Vehicle& v) const {
    return v.GetTransform().TransformPoint(focusLocal_);
}

// Only ever raises the view. floor starts at the view's own height and is lifted by each surface
// that would come within 0.2 of it; with ground at 3.0 a view at 3.1 goes up to 3.2.
void Drivo_Camera::KeepAboveGround(Vec3 focus) {
    Transform& root = GetTransform();
    const Vec3 p = root.Position();
    float floor = p.y;
    // The drawn terrain under the view, wherever the view is.
    for (const Ref<TerrainRenderer>& ref : TerrainRenderer::AllEnabled()) {
        const TerrainRenderer* t = ref.Get();
        if (!t || t->Resolution() < 2) continue;
        const Vec3 o = t->GetTransform().Position(), size = t->Size();
        if (p.x < o.x || p.z < o.z || p.x > o.x + size.x || p.z > o.z + size.z) continue;
        floor = std::max(floor, t->SampleHeight(p) + kSurfaceClearance);
    }
    // Other ground (a road deck, a floor): above the vehicle's middle the occlusion line, coming
    // down to the view, meets it first; below (a low orbit pitch) it is looked for straight down.
    PhysicsWorld* world = PhysicsWorld::Current();
    // The line starts at the height of the vehicle's middle and ends 0.2 below the view, so it
    // also finds ground that is just under the view. A hit on the vehicle itself is passed over.
    RaycastHit hit;
    if (world && p.y < focus.y &&
        world->Linecast({p.x, focus.y, p.z}, {p.x, p.y - kSurfaceClearance, p.z}, hit,
                        static_cast<uint32_t>(occlusionLayerMask), false) &&
        !HitsVehicle(hit.object.Get()))
        floor = std::max(floor, hit.point.y + kSurfaceClearance);
    if (floor > p.y) root.SetPosition({p.x, floor, p.z});
}

// Pulls the view in to the surface hit between the vehicle's middle and the root, then 0.2 out
// along its normal, so that the view does not sit in the surface.
void Drivo_Camera::OccludeRay(Vec3 targetFollow) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return;
    RaycastHit hit;
    Transform& root = GetTransform();
    if (!world->Linecast(targetFollow, root.Position(), hit,
                         static_cast<uint32_t>(occlusionLayerMask), false))
        return;
    if (HitsVehicle(hit.object.Get())) return;
    root.SetPosition(hit.point + hit.normal * kSurfaceClearance);
}

// Only sets the flag. The wheel, fixed and cinematic modes act on it in OnAfterFrame(), and it
// stays set until a reset or FIXED() clears it; the chase view ignores it and uses OccludeRay().
void Drivo_Camera::CheckIfOccluded() {
    PhysicsWorld* world = PhysicsWorld::Current();
    vehicle::Vehicle* v = cameraTarget.Vehicle();
    if (!world || !v) return;
    RaycastHit hit;
    if (!world->Linecast(FocusPoint(*v), GetTransform().Position(), hit,
                         static_cast<uint32_t>(occlusionLayerMask), false))
        return;
    if (!HitsVehicle(hit.object.Get())) occluded_ = true;
}

void Drivo_Camera::Collision(const furrow::Collision& collision) {
    if (!IsEnabled() || !isRendering || cameraMode != CameraMode::TPS || !TPSCollision) return;
    if (collision.contacts.empty()) return;
    const Transform& root = GetTransform();
    const Vec3 v = collision.relativeVelocity;
    const Vec3 n = collision.contacts[0].normal;
    // Contacts along the camera's up direction (ground, roof) count for nothing.
    const Vec3 w = v * (1 - std::fabs(Dot(root.Up(), n)));
    const float length = w.Length();
    const Vec3 d = length > 0.00001f ? w / length : Vec3();
    // Speed along the contact normal decides: a fast slide along a wall is no blow, while 5 or
    // more straight into it is.
    if (length * std::fabs(Dot(n, d)) < 5) return;
    // In the camera's own axes. A blow of 15 gives 15 / 30 = 0.5, which moves the goal by 2.5 the
    // opposite way and turns it by up to 5 degrees.
    collisionDirection_ = root.InverseTransformDirection(w) / 30;
    // Offsets of quick blows add up; the turn below is replaced by the latest.
    collisionPos_ += collisionDirection_ * -5;
    collisionRot_ = Quat::Euler(-10 * collisionDirection_.z, -10 * collisionDirection_.y,
                                -10 * collisionDirection_.x);
    // Narrows the view for a moment, by 15 degrees at most; the next TPS() run sets its own goal
    // again.
    if (Camera* cam = actualCamera.Get())
        targetFieldOfView = cam->fieldOfView - std::min(v.Length(), 15.0f);
}

// ---- auto-focus
// ------------------------------------------------------------------------------------

RoutineHandle Drivo_Camera::AutoFocus() {
    // Nothing to measure without a target: the view keeps its distance.
    vehicle::Vehicle* v = cameraTarget.Vehicle();
    if (!v) return {};
    return FocusOn({&v->GetTransform()});
}

RoutineHandle Drivo_Camera::AutoFocus(Transform& bounds) {
    return FocusOn({&bounds});
}
RoutineHandle Drivo_Camera::AutoFocus(Transform& bounds1, Transform& bounds2) {
    return FocusOn({&bounds1, &bounds2});
}
RoutineHandle Drivo_Camera::AutoFocus(Transform& bounds1, Transform& bounds2, Transform& bounds3) {
    return FocusOn({&bounds1, &bounds2, &bounds3});
}

void Drivo_Camera::AutoFocus(std::initializer_list<Transform*> subjects) {
    if (subjects.size() == 0)
        AutoFocus();
    else
        FocusOn(subjects);
}

RoutineHandle Drivo_Camera::FocusOn(std::initializer_list<Transform*> subjects) {
    // Two or three subjects (a tractor and its trailer) add their measures up.
    float bounds = 0;
    // A null subject adds nothing. Measures of 4 and 6 give 10, for a distance of 28 and a height
    // of 6.5.
    for (Transform* t : subjects) bounds += t ? vehicle::MeasureBounds(*t) : 0.0f;
    return StartRoutine(FocusRoutine(bounds));
}

Routine Drivo_Camera::FocusRoutine(float bounds) {
    // Kept for ResetToDefault(), which goes back to this fit and not to the scene's values.
    focusBounds_ = bounds;
    float timer = 3;
    while (timer > 0) {
        const float dt = Time::Delta();
        timer -= dt;
        // At 60 frames per second each frame closes about 3 % of what is left. After three seconds
        // well under 1 % remains, which the last call below removes.
        ApplyFocus(bounds * kFocusDistance, bounds * kFocusHeight, Clamp01(dt * 2));
        co_await NextFrame();
    }
    ApplyFocus(bounds * kFocusDistance, bounds * kFocusHeight, 1);
}

void Drivo_Camera::ApplyFocus(float distance, float height, float t) {
    // Checked every frame: a slider moved during the fit takes the value over at once.
    if (!distanceStored_) {
        TPSDistance = Lerp(TPSDistance, distance, t);
        ShowValue(distanceText.Get(), TPSDistance);
        // Without notifying: the handler would mark the value as stored, end the fit and write it
        // to the store.
        if (Slider* s = distanceSlider.Get()) s->SetValueWithoutNotify(TPSDistance);
    }
    if (!heightStored_) {
        TPSHeight = Lerp(TPSHeight, height, t);
        ShowValue(heightText.Get(), TPSHeight);
        if (Slider* s = heightSlider.Get()) s->SetValueWithoutNotify(TPSHeight);
    }
}

// ---- settings and zoom
// -------------------------------------------------------------------------------

void Drivo_Camera::LoadSettings() {
    // Only these two results are kept, because the fit changes only the distance and the height.
    distanceStored_ =
        LoadSetting(TPSDistance, keys::kTPSDistance, distanceSlider.Get(), kDistanceRange);
    heightStored_ = LoadSetting(TPSHeight, keys::kTPSHeight, heightSlider.Get(), kHeightRange);
    LoadSetting(TPSPitch, keys::kTPSPitch, pitchAngleSlider.Get(), kPitchRange);
    LoadSetting(TPSOffset.x, keys::kTPSOffsetX, offsetXSlider.Get(), kOffsetRange);
    LoadSetting(TPSOffset.y, keys::kTPSOffsetY, offsetYSlider.Get(), kOffsetRange);
    LoadSetting(TPSOffset.z, keys::kTPSOffsetZ, offsetZSlider.Get(), kOffsetRange);
}

bool Drivo_Camera::LoadSetting(float& field, const char* key, const Slider* slider, Range range) {
    // A stored value is one a slider could have written: within the slider's range (or the
    // settings panel's, without a slider); anything else (1e30, NaN) would throw the view out of
    // the world. Not a number: the field keeps its starting value.
    if (slider)
        range = {std::min(slider->minValue, slider->maxValue),
                 std::max(slider->minValue, slider->maxValue)};
    Prefs& store = Store();
    if (!store.HasKey(key)) return false;
    const float stored = store.GetFloat(key, field);
    if (std::isnan(stored)) return false;
    // Still counts as stored: with a range of 2 to 20, a saved 50 becomes 20 and the fit leaves it
    // alone. An infinite value ends at a limit in the same way.
    field = Clamp(stored, range.lo, range.hi);
    return true;
}

void Drivo_Camera::ShowSettings() {
    ShowValue(distanceText.Get(), TPSDistance);
    ShowValue(heightText.Get(), TPSHeight);
    ShowValue(offsetXText.Get(), TPSOffset.x);
    ShowValue(offsetYText.Get(), TPSOffset.y);
    ShowValue(offsetZText.Get(), TPSOffset.z);
    ShowValue(pitchangleText.Get(), TPSPitch);
}

// Common path of the slider handlers: the field changes first, so the next TPS() run shows it,
// then the label, then the store. Each change is flushed, so dragging a slider writes repeatedly.
void Drivo_Camera::ApplySetting(float& field, Text* label, const char* key, float value) {
    field = value;
    ShowValue(label, field);
    Store().SetFloat(key, field);
    Store().Flush();
}

void Drivo_Camera::OnDistanceSliderValueChanged(float v) {
    // A fit still running stops touching the distance from here on.
    distanceStored_ = true;
    ApplySetting(TPSDistance, distanceText.Get(), keys::kTPSDistance, v);
}
void Drivo_Camera::OnHeightSliderValueChanged(float v) {
    heightStored_ = true;
    ApplySetting(TPSHeight, heightText.Get(), keys::kTPSHeight, v);
}
void Drivo_Camera::OnPitchAngleSliderValueChanged(float v) {
    ApplySetting(TPSPitch, pitchangleText.Get(), keys::kTPSPitch, v);
}
void Drivo_Camera::OnOffsetXSliderValueChanged(float v) {
    ApplySetting(TPSOffset.x, offsetXText.Get(), keys::kTPSOffsetX, v);
}
void Drivo_Camera::OnOffsetYSliderValueChanged(float v) {
    ApplySetting(TPSOffset.y, offsetYText.Get(), keys::kTPSOffsetY, v);
}
void Drivo_Camera::OnOffsetZSliderValueChanged(float v) {
    ApplySetting(TPSOffset.z, offsetZText.Get(), keys::kTPSOffsetZ, v);
}

void Drivo_Camera::ResetToDefault() {
    // Back to the scene's view: its pitch and offset, and the fit to what is followed (or the
    // scene's distance and height before any fit).
    const bool fitted = TPSAutoFocus && focusBounds_ > 0;
    TPSDistance = fitted ? focusBounds_ * kFocusDistance : startDistance_;
    TPSHeight = fitted ? focusBounds_ * kFocusHeight : startHeight_;
    TPSPitch = startPitch_;
    TPSOffset = startOffset_;
    // A slider whose value changes runs its handler, which writes its key; the keys go below.
    if (Slider* s = distanceSlider.Get()) s->SetValue(TPSDistance);
    if (Slider* s = heightSlider.Get()) s->SetValue(TPSHeight);
    if (Slider* s = pitchAngleSlider.Get()) s->SetValue(TPSPitch);
    if (Slider* s = offsetXSlider.Get()) s->SetValue(TPSOffset.x);
    if (Slider* s = offsetYSlider.Get()) s->SetValue(TPSOffset.y);
    if (Slider* s = offsetZSlider.Get()) s->SetValue(TPSOffset.z);
    // A slider that already stood at its value runs no handler, so the labels are written here as
    // well.
    ShowSettings();
    Prefs& store = Store();
    // Deleted after the sliders have moved, because their handlers may just have written these
    // keys. With the keys gone the next start uses the scene's values and the fit.
    for (const char* key : {keys::kTPSDistance, keys::kTPSHeight, keys::kTPSPitch,
                            keys::kTPSOffsetX, keys::kTPSOffsetY, keys::kTPSOffsetZ})
        store.DeleteKey(key);
    store.Flush();
    // Last, since the slider handlers set both flags; a later fit may now change distance and
    // height again.
    distanceStored_ = heightStored_ = false;
}

void Drivo_Camera::zoomIn() {
    // Only the count changes here. Inputs() clamps it into zoomScroll_, which TPS() adds to the
    // distance.
    zoomCamera_ += 1;
    TPS();
}

void Drivo_Camera::zoomOut() {
    zoomCamera_ -= 1;
    TPS();
}

// ---- registration
// ---------------------------------------------------------------------------------

void Drivo_Camera::Register() {
    // Bind() finds operations by these names, so the strings used in OnStart() must match them
    // exactly. The cast picks the ChangeCamera() without arguments from its two forms.
    RegisterType<Drivo_Camera>("Drivo_Camera")
        .Field("zoomin", &Drivo_Camera::zoomin)
        .Field("zoomout", &Drivo_Camera::zoomout)
        .Field("isRendering", &Drivo_Camera::isRendering)
        .Field("actualCamera", &Drivo_Camera::actualCamera)
        .Field("pivot", &Drivo_Camera::pivot)
        .Field("cameraMode", &Drivo_Camera::cameraMode)
        .Field("TPSLockX", &Drivo_Camera::TPSLockX)
        .Field("TPSLockY", &Drivo_Camera::TPSLockY)
        .Field("TPSLockZ", &Drivo_Camera::TPSLockZ)
        .Field("TPSFreeFall", &Drivo_Camera::TPSFreeFall)
        .Field("TPSDynamic", &Drivo_Camera::TPSDynamic)
        .Field("useTopCameraMode", &Drivo_Camera::useTopCameraMode)
        .Field("useHoodCameraMode", &Drivo_Camera::useHoodCameraMode)
        .Field("useOrbitInTPSCameraMode", &Drivo_Camera::useOrbitInTPSCameraMode)
        .Field("useOrbitInHoodCameraMode", &Drivo_Camera::useOrbitInHoodCameraMode)
        .Field("useWheelCameraMode", &Drivo_Camera::useWheelCameraMode)
        .Field("useFixedCameraMode", &Drivo_Camera::useFixedCameraMode)
        .Field("useCinematicCameraMode", &Drivo_Camera::useCinematicCameraMode)
        .Field("useOrthoForTopCamera", &Drivo_Camera::useOrthoForTopCamera)
        .Field("useOcclusion", &Drivo_Camera::useOcclusion)
        .Field("occlusionLayerMask", &Drivo_Camera::occlusionLayerMask)
        .Field("useAutoChangeCamera", &Drivo_Camera::useAutoChangeCamera)
        .Field("topCameraAngle", &Drivo_Camera::topCameraAngle)
        .Field("topCameraDistance", &Drivo_Camera::topCameraDistance)
        .Field("maximumZDistanceOffset", &Drivo_Camera::maximumZDistanceOffset)
        .Field("TPSDistance", &Drivo_Camera::TPSDistance)
        .Field("TPSHeight", &Drivo_Camera::TPSHeight)
        .Field("TPSRotationDamping", &Drivo_Camera::TPSRotationDamping)
        .Field("TPSTiltMaximum", &Drivo_Camera::TPSTiltMaximum)
        .Field("TPSTiltMultiplier", &Drivo_Camera::TPSTiltMultiplier)
        .Field("TPSYaw", &Drivo_Camera::TPSYaw)
        .Field("TPSPitch", &Drivo_Camera::TPSPitch)
        .Field("distanceSlider", &Drivo_Camera::distanceSlider)
        .Field("heightSlider", &Drivo_Camera::heightSlider)
        .Field("offsetXSlider", &Drivo_Camera::offsetXSlider)
        .Field("offsetYSlider", &Drivo_Camera::offsetYSlider)
        .Field("offsetZSlider", &Drivo_Camera::offsetZSlider)
        .Field("pitchAngleSlider", &Drivo_Camera::pitchAngleSlider)
        .Field("distanceText", &Drivo_Camera::distanceText)
        .Field("heightText", &Drivo_Camera::heightText)
        .Field("offsetXText", &Drivo_Camera::offsetXText)
        .Field("offsetYText", &Drivo_Camera::offsetYText)
        .Field("offsetZText", &Drivo_Camera::offsetZText)
        .Field("pitchangleText", &Drivo_Camera::pitchangleText)
        .Field("resetButton", &Drivo_Camera::resetButton)
        .Field("TPSAutoFocus", &Drivo_Camera::TPSAutoFocus)
        .Field("TPSAutoReverse", &Drivo_Camera::TPSAutoReverse)
        .Field("TPSCollision", &Drivo_Camera::TPSCollision)
        .Field("TPSOffset", &Drivo_Camera::TPSOffset)
        .Field("TPSStartRotation", &Drivo_Camera::TPSStartRotation)
        .Field("targetFieldOfView", &Drivo_Camera::targetFieldOfView)
        .Field("TPSMinimumFOV", &Drivo_Camera::TPSMinimumFOV)
        .Field("TPSMaximumFOV", &Drivo_Camera::TPSMaximumFOV)
        .Field("hoodCameraFOV", &Drivo_Camera::hoodCameraFOV)
        .Field("wheelCameraFOV", &Drivo_Camera::wheelCameraFOV)
        .Field("minimumOrtSize", &Drivo_Camera::minimumOrtSize)
        .Field("maximumOrtSize", &Drivo_Camera::maximumOrtSize)
        .Field("cameraSwitchCount", &Drivo_Camera::cameraSwitchCount)
        .Field("acceleration", &Drivo_Camera::acceleration)
        .Field("lastVelocity", &Drivo_Camera::lastVelocity)
        .Field("acceleration_Smoothed", &Drivo_Camera::acceleration_Smoothed)
        .Field("minimumScroll", &Drivo_Camera::minimumScroll)
        .Field("maximumScroll", &Drivo_Camera::maximumScroll)
        .Field("minOrbitY", &Drivo_Camera::minOrbitY)
        .Field("maxOrbitY", &Drivo_Camera::maxOrbitY)
        .Field("orbitXSpeed", &Drivo_Camera::orbitXSpeed)
        .Field("orbitYSpeed", &Drivo_Camera::orbitYSpeed)
        .Field("orbitSmooth", &Drivo_Camera::orbitSmooth)
        .Field("orbitWithRotationDamping", &Drivo_Camera::orbitWithRotationDamping)
        .Field("orbitReset", &Drivo_Camera::orbitReset)
        .Field("orbitResetDelay", &Drivo_Camera::orbitResetDelay)
        .Field("orbitResetAtAnySpeed", &Drivo_Camera::orbitResetAtAnySpeed)
        .Field("lookBackNow", &Drivo_Camera::lookBackNow)
        .Op("ChangeCamera", static_cast<void (Drivo_Camera::*)()>(&Drivo_Camera::ChangeCamera))
        .Op("ChangeCameraMode", &Drivo_Camera::ChangeCameraMode)
        .Op("ToggleCamera", &Drivo_Camera::ToggleCamera)
        .Op("RemoveTarget", &Drivo_Camera::RemoveTarget)
        .Op("ResetCameraVariables", &Drivo_Camera::ResetCameraVariables)
        .Op("ResetToDefault", &Drivo_Camera::ResetToDefault)
        .Op("BuildRig", &Drivo_Camera::BuildRig)
        .Op("LoadSettings", &Drivo_Camera::LoadSettings)
        .Op("OnDistanceSliderValueChanged", &Drivo_Camera::OnDistanceSliderValueChanged)
        .Op("OnHeightSliderValueChanged", &Drivo_Camera::OnHeightSliderValueChanged)
        .Op("OnPitchAngleSliderValueChanged", &Drivo_Camera::OnPitchAngleSliderValueChanged)
        .Op("OnOffsetXSliderValueChanged", &Drivo_Camera::OnOffsetXSliderValueChanged)
        .Op("OnOffsetYSliderValueChanged", &Drivo_Camera::OnOffsetYSliderValueChanged)
        .Op("OnOffsetZSliderValueChanged", &Drivo_Camera::OnOffsetZSliderValueChanged)
        .Op("zoomIn", &Drivo_Camera::zoomIn)
        .Op("zoomOut", &Drivo_Camera::zoomOut);
}

}  // namespace furrow
