// FollowCamera: a plain chase camera for scenes without the game's own camera (the test
// track, tools). It implements CameraInterface like the game's camera does: it raises
// OnKestCameraSpawned when enabled, follows what the scene manager gives it, and while enabled
// listens to the package's change-camera and look-back events.
//
// Placement runs after every frame's updates: `distance` behind and `height` above the target
// (in front when looking back), eased with `damping` (1/s), orbited by drags; ChangeCamera
// switches between the chase view and the vehicle's hood anchor when it has one. AutoFocus fits
// the distance to the measured size of the subjects at once (no easing routine).
#pragma once
#include <initializer_list>

#include "core/script.h"
#include "packages/vehicle/camera_interface.h"

namespace furrow::vehicle {

class FollowCamera : public Script, public CameraInterface {
public:
    float distance = 10;
    float height = 4;
    float damping = 4;
    float dragDegreesPerPixel = 0.3f;
    bool TPSAutoFocus = true;
    bool hoodView = false;

    void SetTarget(Vehicle* vehicle) override;
    void RemoveTarget() override;
    void ChangeCamera() override;
    void OnDrag(float dx, float dy) override;
    void AutoFocus(std::initializer_list<Transform*> subjects) override;
    bool TPSAutoFocusEnabled() const override { return TPSAutoFocus; }

    Vehicle* Target() const;
    bool IsLookingBack() const { return lookBack_; }
    float OrbitYaw() const { return orbitYaw_; }
    // Distance the last AutoFocus settled on (the base distance before any).
    float FocusDistance() const { return focusDistance_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnAfterFrame() override;
    static void Register();

private:
    void Place(bool snap);

    Ref<Vehicle> target_;
    float focusDistance_ = 0;
    float orbitYaw_ = 0;
    bool lookBack_ = false;
    bool snapNext_ = true;
    int changeHandler_ = 0;
    int lookHandler_ = 0;
};

}  // namespace furrow::vehicle
