// GamepadState: the first connected game controller, as plain values (no SDL here).
//
// Sticks read x right, y up, in [-1, 1], with a small dead zone already taken out; triggers read
// [0, 1]. Everything reads zero / false while no controller is connected. Updated by the window
// as events arrive (before the frame that reads it).
#pragma once
#include "core/math.h"

namespace furrow {

struct GamepadState {
    bool connected = false;
    int instanceId = -1;  // the controller whose events are taken
    Vec2 leftStick;
    Vec2 rightStick;
    float leftTrigger = 0;
    float rightTrigger = 0;
    bool a = false, b = false, x = false, y = false;
    bool leftShoulder = false, rightShoulder = false;
    bool start = false, back = false;
    bool dpadUp = false, dpadDown = false, dpadLeft = false, dpadRight = false;

    // Back to rest, keeping the connection fields.
    void ClearInputs() {
        GamepadState rest;
        rest.connected = connected;
        rest.instanceId = instanceId;
        *this = rest;
    }
};

}  // namespace furrow
