// CameraInterface: what the driving package calls on the game's chase camera.
//
// The game's camera script implements this interface (next to deriving from Script) and raises
// OnKestCameraSpawned with its own scene object whenever it is enabled; the package's scene
// manager listens and from then on calls that camera. Every call is on the main thread, from a
// script hook of the package (vehicle registration, trailer hitch, input manager operations).
#pragma once
#include <initializer_list>

#include "core/scene_object.h"
#include "packages/vehicle/event.h"

namespace furrow {
class Transform;
}  // namespace furrow

namespace furrow::vehicle {

class Vehicle;

class CameraInterface {
public:
    virtual ~CameraInterface() = default;

    // Follow this vehicle (the player's vehicle was registered).
    virtual void SetTarget(Vehicle* vehicle) = 0;
    // Forget the vehicle (it was unregistered); the camera keeps its world placement.
    virtual void RemoveTarget() = 0;
    // Move to the next usable view.
    virtual void ChangeCamera() = 0;
    // Pointer drag on the package's drag area, in pixels since the last frame.
    virtual void OnDrag(float dx, float dy) = 0;
    // Starts fitting the view to the size of what is followed: an empty list means the target
    // alone; otherwise up to three transforms (a trailer and its towing vehicle).
    virtual void AutoFocus(std::initializer_list<Transform*> subjects) = 0;
    // Whether the camera fits its view on its own (the package starts AutoFocus only then).
    virtual bool TPSAutoFocusEnabled() const = 0;

    // Raised by the camera with its scene object when it is enabled. Shared by every camera.
    static Event<SceneObject&> OnKestCameraSpawned;
};

// The camera interface of an object's components, or nullptr.
CameraInterface* FindCameraInterface(const SceneObject& object);

}  // namespace furrow::vehicle
