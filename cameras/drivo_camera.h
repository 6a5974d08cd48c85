// Drivo_Camera: the camera that follows the player's vehicle through a level.
//
// The object carrying it is the root of a rig: root → child "Pivot" (collision shake, top-view
// distance) → the camera proper, kept at the pivot's origin. The rig is completed when the object
// is created: the first Camera on the object or below it is the camera; a missing "Pivot" is
// made; with no camera at all (or one on the root itself) BuildRig makes "Pivot/Camera", tagged
// "MainCamera", with a Camera and an AudioListener.
//
// Six views (CameraMode): the chase view TPS, the hood view FPS and the wheel view WHEEL (root
// attached to the vehicle's anchors), FIXED and CINEMATIC (root attached to the scene's rigs) and
// the top view TOP. The driving package drives it through vehicle::CameraInterface: SetTarget /
// RemoveTarget as the player's vehicle comes and goes, ChangeCamera, OnDrag from its drag area,
// AutoFocus when a trailer is hitched or unhitched. While enabled the camera listens to the
// package's change-camera, look-back and player-collision events, and it raises
// OnKestCameraSpawned with its object each time it is enabled.
//
// Frame order: every physics step measures the vehicle's forward acceleration and tests whether
// something hides the vehicle (one line cast); every frame eases the field of view and reads the
// orbit and zoom input (ignored for the first second after the object was made); after every
// frame the current view places the root, so it sees the vehicle where the other scripts left it.
// Nothing is placed while there is no target, the target's object is inactive, or the game is
// paused (time scale 0).
//
// The chase view's distance, height, pitch and offset are the player's settings: read from the
// store on the first frame, written (and flushed) on every slider move, forgotten by
// ResetToDefault. The zoom buttons add up to maximumScroll to the chase distance without storing
// anything. AutoFocus eases distance and height to the size of what is followed over 3 s without
// touching the store or the sliders.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/math.h"
#include "core/reflection.h"
#include "core/script.h"
#include "core/ui.h"
#include "packages/vehicle/camera_interface.h"

namespace furrow {

class Camera;
namespace vehicle {
class Vehicle;
class HoodCamera;
class WheelCamera;
class FixedCamera;
class CinematicCamera;
class InputManager;
}  // namespace vehicle
struct Collision;

enum class CameraMode : int32_t { TPS, FPS, WHEEL, FIXED, CINEMATIC, TOP };
FURROW_ENUM(CameraMode, "TPS", "FPS", "WHEEL", "FIXED", "CINEMATIC", "TOP")

// What the camera follows; a new one is made for every SetTarget, so the anchor caches start
// empty and are filled by the first lookup that finds an anchor.
struct CameraTarget {
    Ref<vehicle::Vehicle> playerVehicle;
    Ref<vehicle::HoodCamera> _hoodCamera;
    Ref<vehicle::WheelCamera> _wheelCamera;

    vehicle::Vehicle* Vehicle() const;
    // Signed km/h as the vehicle reports it; 0 without a vehicle.
    float Speed() const;
    // The body's velocity in the vehicle's own axes (x right, y up, z forward); zero without one.
    Vec3 Velocity() const;
    // The first anchor on the vehicle's object or below it; nullptr without a vehicle or anchor.
    vehicle::HoodCamera* HoodCamera();
    vehicle::WheelCamera* WheelCamera();
};

class Drivo_Camera : public Script, public vehicle::CameraInterface {
public:
    CameraTarget cameraTarget;

    Ref<Button> zoomin;
    Ref<Button> zoomout;
    bool isRendering = true;
    Ref<Camera> actualCamera;
    Ref<SceneObject> pivot;
    CameraMode cameraMode = CameraMode::TPS;

    bool TPSLockX = true;
    bool TPSLockY = true;
    bool TPSLockZ = true;
    bool TPSFreeFall = true;
    bool TPSDynamic = false;

    bool useTopCameraMode = false;
    bool useHoodCameraMode = true;
    bool useOrbitInTPSCameraMode = true;
    bool useOrbitInHoodCameraMode = true;
    bool useWheelCameraMode = true;
    bool useFixedCameraMode = true;
    bool useCinematicCameraMode = true;
    bool useOrthoForTopCamera = false;
    bool useOcclusion = true;
    int32_t occlusionLayerMask = -1;
    bool useAutoChangeCamera = false;

    Vec3 topCameraAngle{45, 45, 0};
    float topCameraDistance = 100;
    float maximumZDistanceOffset = 10;

    float TPSDistance = 12;
    float TPSHeight = 4.7f;
    float TPSRotationDamping = 0.7f;
    float TPSTiltMaximum = 15;
    float TPSTiltMultiplier = 1.5f;
    float TPSYaw = 0;
    float TPSPitch = 16.6f;

    Ref<Slider> distanceSlider;
    Ref<Slider> heightSlider;
    Ref<Slider> offsetXSlider;
    Ref<Slider> offsetYSlider;
    Ref<Slider> offsetZSlider;
    Ref<Slider> pitchAngleSlider;
    Ref<Text> distanceText;
    Ref<Text> heightText;
    Ref<Text> offsetXText;
    Ref<Text> offsetYText;
    Ref<Text> offsetZText;
    Ref<Text> pitchangleText;
    Ref<Button> resetButton;

    bool TPSAutoFocus = true;
    bool TPSAutoReverse = true;
    bool TPSCollision = true;
    Vec3 TPSOffset;
    // Cleared by every reset without seeding the orbit, so a start orbit never shows.
    Vec3 TPSStartRotation;

    float targetFieldOfView = 60;  // eased towards every frame (the orthographic size in TOP)
    float TPSMinimumFOV = 40;
    float TPSMaximumFOV = 60;
    float hoodCameraFOV = 60;
    float wheelCameraFOV = 60;
    float minimumOrtSize = 10;
    float maximumOrtSize = 20;
    int32_t cameraSwitchCount = 0;  // position in the mode cycle, 0..5

    Vec3 acceleration;           // forward only, length at most 10
    Vec3 lastVelocity;           // local velocity at the last physics step
    Vec3 acceleration_Smoothed;  // acceleration smoothed over 0.3 s

    float minimumScroll = 0;
    float maximumScroll = 5;
    float minOrbitY = -15;
    float maxOrbitY = 70;
    float orbitXSpeed = 100;
    float orbitYSpeed = 100;
    float orbitSmooth = 40;
    bool orbitWithRotationDamping = true;
    bool orbitReset = false;
    float orbitResetDelay = 2;  // seconds without a drag before the orbit drops
    // The orbit drops at any speed (reversing and standing too), not only forward at 25 or more.
    bool orbitResetAtAnySpeed = false;

    bool lookBackNow = false;

    // ---- driven by the driving package
    void SetTarget(vehicle::Vehicle* vehicle) override;
    void RemoveTarget() override;
    void ChangeCamera() override;
    // A drag on the package's drag area: pixels moved since its last event.
    void OnDrag(float dx, float dy) override;
    void AutoFocus(std::initializer_list<Transform*> subjects) override;
    bool TPSAutoFocusEnabled() const override { return TPSAutoFocus; }

    // ---- for other scripts and controls
    // Sets the mode directly (its routine runs, then its set-up, at the next after-frame step);
    // the cycle position stays. A value outside the six modes places nothing.
    void ChangeCamera(CameraMode mode);
    void ChangeCameraMode(int mode) { ChangeCamera(static_cast<CameraMode>(mode)); }
    void ToggleCamera(bool rendering) { isRendering = rendering; }
    // Orbit by (x, y) × orbit speed / 10 degrees.
    void OnDrag(Vec2 axes);
    void ResetCameraVariables();
    // Fits the chase distance and height to the size of the target, of one transform, or of two
    // or three together (their measures add up); each routine lives 3 s of game time on this
    // object. Returns the routine's handle.
    RoutineHandle AutoFocus();
    RoutineHandle AutoFocus(Transform& bounds);
    RoutineHandle AutoFocus(Transform& bounds1, Transform& bounds2);
    RoutineHandle AutoFocus(Transform& bounds1, Transform& bounds2, Transform& bounds3);
    // The collision shake of the chase view (the player-collision handler calls it).
    void Collision(const furrow::Collision& collision);
    // Rebuilds the rig: "Pivot" found or made, the first camera below the root removed, a new
    // "Pivot/Camera" tagged "MainCamera" with a Camera and an AudioListener.
    void BuildRig();

    // ---- settings and zoom
    void LoadSettings();
    void OnDistanceSliderValueChanged(float value);
    void OnHeightSliderValueChanged(float value);
    void OnPitchAngleSliderValueChanged(float value);
    void OnOffsetXSliderValueChanged(float value);
    void OnOffsetYSliderValueChanged(float value);
    void OnOffsetZSliderValueChanged(float value);
    // Restores the built-in chase settings and deletes their six keys from the store.
    void ResetToDefault();
    void zoomIn();
    void zoomOut();

    // The scene's rigs (made when the scene has none).
    static vehicle::FixedCamera& FixedCamera();
    static vehicle::CinematicCamera& CinematicCamera();

    // ---- read-outs of the working state
    float ZoomCamera() const { return zoomCamera_; }
    float ZoomScroll() const { return zoomScroll_; }
    float OrbitX() const { return orbitX_; }
    float OrbitY() const { return orbitY_; }
    float OrbitXSmoothed() const { return orbitX_Smoothed_; }
    float OrbitYSmoothed() const { return orbitY_Smoothed_; }
    bool IsOccluded() const { return occluded_; }
    float TiltAngle() const { return TPSTiltAngle_; }
    Vec3 CollisionPos() const { return collisionPos_; }
    Quat LastRotation() const { return TPSLastRotation_; }
    Vec3 TargetPosition() const { return targetPosition_; }
    float TopCameraDistanceOffset() const { return topCameraDistanceOffset_; }
    float TimeSinceSpawn() const { return timeSinceSpawn_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnFrame() override;
    void OnAfterFrame() override;
    void OnPhysicsStep() override;

    static void Register();

private:
    void Inputs();
    void SetupForNewMode();
    void TPS();
    void FPS();
    void WHEEL();
    void FIXED();
    void CINEMATIC();
    void TOP();
    void ORBIT();
    void OccludeRay(Vec3 targetFollow);
    void CheckIfOccluded();
    // Where the occlusion lines start: the middle of the vehicle's bounds, not its origin (at the
    // wheels' contact, from where a wall behind meets the line at tyre height).
    Vec3 FocusPoint(const vehicle::Vehicle& v) const;
    // Lifts the root out of the ground under it (terrain, road or floor).
    void KeepAboveGround(Vec3 focus);
    Routine FocusRoutine(float bounds);
    bool HitsVehicle(const SceneObject* object) const;
    vehicle::Vehicle* FollowedVehicle() const;
    vehicle::InputManager& InputManager();
    void SetZoomUsable(bool usable);
    // Connects a control's event to one of this camera's registered operations.
    void Bind(UIBindings& to, const char* operation);
    // Shows `value` on the slider without notifying, then connects its handler.
    void ConnectSlider(Slider* slider, float value, const char* handler);
    // A slider handler: the field takes the value, its label shows it and the store keeps it.
    void ApplySetting(float& field, Text* label, const char* key, float value);
    RoutineHandle FocusOn(std::initializer_list<Transform*> subjects);
    void ShowSettings();
    struct Range {
        float lo, hi;
    };
    // The settings panel's slider ranges, for a setting whose slider is not set.
    static constexpr Range kDistanceRange{4, 30}, kHeightRange{0, 15}, kPitchRange{-10, 60},
        kOffsetRange{-5, 5};
    // Returns whether the store held the key.
    bool LoadSetting(float& field, const char* key, const Slider* slider, Range range);
    // Distance and height as auto-focus leaves them: its fit for a value the player has not
    // stored, shown on that value's slider and label.
    void ApplyFocus(float distance, float height, float t);

    float zoomCamera_ = 0;
    // The player's own distance and height (stored by a slider) are never refitted.
    bool distanceStored_ = false, heightStored_ = false;
    float focusBounds_ = 0;  // measure of the last auto-focus; 0 before any
    // The scene's chase settings, which the reset button restores.
    float startDistance_ = 12, startHeight_ = 4.7f, startPitch_ = 16.6f;
    Vec3 startOffset_;
    CameraMode lastCameraMode_ = CameraMode::TPS;
    bool occluded_ = false;
    float autoChangeCameraTimer_ = 0;
    float topCameraDistanceOffset_ = 0;
    Vec3 targetPosition_;
    int32_t direction_ = 1;
    int32_t lastDirection_ = 1;
    Quat TPSLastRotation_;
    Vec3 focusLocal_;  // FocusPoint in the vehicle's own axes, measured when the target is set
    float TPSTiltAngle_ = 0;
    float xVelocity_ = 0, yVelocity_ = 0, zVelocity_ = 0;
    Vec3 accelerationVelocity_;
    Vec3 collisionDirection_;
    Vec3 collisionPos_;
    Quat collisionRot_;
    float zoomScroll_ = 0;
    float orbitX_ = 0, orbitY_ = 0;
    float orbitX_Smoothed_ = 0, orbitY_Smoothed_ = 0;
    float orbitResetTimer_ = 0;
    float oldOrbitX_ = 0, oldOrbitY_ = 0;
    float timeSinceSpawn_ = 0;

    Ref<vehicle::InputManager> inputManager_;
    int collisionHandler_ = 0;
    int changeHandler_ = 0;
    int lookBackHandler_ = 0;
};

}  // namespace furrow
