// InputManager: the scene's one source of driving input, and the on-screen controls it
// reads.
//
// Every frame (at the first read of the frame: a vehicle's physics step, or the manager's own
// OnFrame) it fills `inputs` from, combined:
//   keyboard  W / Up throttle, S / Down brake (and reverse once stopped), A / Left and D / Right
//             steer, Space handbrake, C change camera, B held looks back, R reset;
//   gamepad   through the source the application sets (SetGamepadSource): left stick steers,
//             right trigger throttle, left trigger brake, A handbrake, Y change camera, B held
//             looks back, X reset, right stick orbits;
//   touch     the enabled TouchControl components: a control is pressed while a touch, or
//             a held left mouse button, is inside its screen rect; a Drag control passes the
//             drags that began on it to the camera's OnDrag (or to orbitX / orbitY, see
//             dragToCamera).
// SetScriptedInput (used by `furrow sim drive`) holds throttle, steer, brake and handbrake from
// then on, overriding keys, pad and touch for those four.
// Events: OnChangeCamera (a press of C, Y or a Camera control), OnLookBack(held) whenever the
// look-back state changes, OnReset (a press of R, X or a Reset control).
#pragma once
#include <functional>
#include <vector>

#include "core/reflection.h"
#include "core/script.h"
#include "packages/vehicle/drivo_inputs.h"
#include "packages/vehicle/event.h"

namespace furrow::vehicle {

enum class TouchType { Throttle, Brake, Left, Right, Handbrake, Camera, LookBack, Drag, Reset };
FURROW_ENUM(TouchType, "Throttle", "Brake", "Left", "Right", "Handbrake", "Camera", "LookBack",
            "Drag", "Reset")

// An on-screen driving control: put it on a UI element (a Button or an Image under a canvas).
class TouchControl : public Script {
public:
    TouchType type = TouchType::Throttle;

    // Pressed in the frame the input manager last read (for a Drag control: being dragged).
    bool IsPressed() const { return pressed_; }

    // Enabled controls on active objects (entries may read null; skip them).
    static const std::vector<Ref<TouchControl>>& AllEnabled();
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class InputManager;
    bool pressed_ = false;
};

// The game pad as the input manager reads it; the application converts its own state.
struct GamepadInput {
    bool connected = false;
    float steer = 0;     // [−1, 1]
    float throttle = 0;  // [0, 1]
    float brake = 0;     // [0, 1]
    bool handbrake = false;
    bool changeCamera = false;  // held
    bool lookBack = false;      // held
    bool reset = false;         // held
    Vec2 orbit;                 // [−1, 1] each
};

class InputManager : public Script {
public:
    Drivo_Inputs inputs;
    float steerSpeed = 4;  // per second, how fast digital steering (keys, touch) swings
    // A drag on the drag area goes to exactly one place: the active camera's OnDrag (which has
    // its own gain), or, with this off or no camera, the record's orbitX / orbitY.
    bool dragToCamera = true;
    float dragSensitivity = 0.25f;  // record orbit degrees per pixel of drag
    float gamepadOrbitSpeed = 150;  // orbit degrees per second at full stick

    // The scene's input manager; one is made (object "InputManager") when there is none.
    static InputManager& Instance();
    static InputManager* Find();

    // This frame's record (filled at the first call of the frame).
    const Drivo_Inputs& Inputs();
    bool IsLookingBack() const { return lookBack_; }

    // Held from now on; each value is clamped to [−1, 1]. A negative throttle presses the brake
    // pedal (which reverses once stopped); negative brake and handbrake read as released.
    void SetScriptedInput(float throttle, float steer, float brake, float handbrake);
    void ClearScriptedInput();
    bool HasScriptedInput() const { return scripted_; }

    // UI operation: asks the followed camera for its next view.
    void ChangeCamera();
    // UI operation: asks for the vehicle to be put back on the road (raises OnReset).
    void ResetVehicle();

    static void SetGamepadSource(std::function<GamepadInput()> source);

    static Event<> OnChangeCamera;
    // A press of R, the pad's X or a Reset control: the game puts the vehicle back on the road.
    static Event<> OnReset;
    static Event<bool> OnLookBack;

    void OnFrame() override;
    static void Register();

private:
    void Refresh();

    int64_t refreshedFrame_ = -1;
    int64_t eventsFrame_ = -1;
    float keySteer_ = 0;
    bool lookBack_ = false;
    bool cameraHeld_ = false;
    bool resetHeld_ = false;
    bool scripted_ = false;
    float scriptedThrottle_ = 0, scriptedSteer_ = 0, scriptedBrake_ = 0, scriptedHandbrake_ = 0;
    int dragPointer_ = -1000;  // finger id of the drag, -1 for the mouse, -1000 none
};

}  // namespace furrow::vehicle
