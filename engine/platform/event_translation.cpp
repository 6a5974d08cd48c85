/*
 * Turns SDL events into engine input. TranslateEvent takes one event at a time: keys, text,
 * pointer, wheel and touches are queued on the InputState, controller events update the
 * GamepadState in place, and window matters come back as a WindowSignal for the caller to act on.
 * Pointer and touch positions pass through RenderMapping, which yields render pixels with the
 * origin at the bottom left. Nothing is kept here between events.
 */
#include "engine/platform/event_translation.h"

#include <algorithm>
#include <cmath>

namespace furrow {
namespace {

// Fraction of full travel, applied to each axis separately, so a stick pushed straight up reads
// exactly 0 sideways despite a little drift.
constexpr float kStickDeadZone = 0.12f;

// Axis value in [-1, 1] with the dead zone taken out and the rest rescaled to the full range.
float StickAxis(Sint16 raw) {
    // Sint16 reaches -32768, which would come out slightly below -1.
    float v = std::max(-1.0f, raw / 32767.0f);
    float magnitude = std::fabs(v);
    if (magnitude < kStickDeadZone) return 0;
    // Rescaling avoids a jump at the edge of the dead zone: half travel gives (0.5 - 0.12) / 0.88,
    // about 0.43, and full travel still gives 1.
    return Mathf::Sign(v) * (magnitude - kStickDeadZone) / (1 - kStickDeadZone);
}

// The caller passes finger events only, so the default stands for SDL_FINGERMOTION.
TouchPhase PhaseOf(Uint32 type) {
    switch (type) {
        case SDL_FINGERDOWN:
            return TouchPhase::Began;
        case SDL_FINGERUP:
            return TouchPhase::Ended;
        default:
            return TouchPhase::Moved;
    }
}

// Stores the held state, not an edge. Buttons without a field in GamepadState are ignored.
void SetButton(GamepadState& pad, Uint8 button, bool down) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            pad.a = down;
            break;
        case SDL_CONTROLLER_BUTTON_B:
            pad.b = down;
            break;
        case SDL_CONTROLLER_BUTTON_X:
            pad.x = down;
            break;
        case SDL_CONTROLLER_BUTTON_Y:
            pad.y = down;
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            pad.leftShoulder = down;
            break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            pad.rightShoulder = down;
            break;
        case SDL_CONTROLLER_BUTTON_START:
            pad.start = down;
            break;
        case SDL_CONTROLLER_BUTTON_BACK:
            pad.back = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            pad.dpadUp = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            pad.dpadDown = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            pad.dpadLeft = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            pad.dpadRight = down;
            break;
        default:
            break;
    }
}

// Sticks go through the dead zone; triggers do not, and they are clamped to 0 to 1 because they
// have no negative side.
void SetAxis(GamepadState& pad, Uint8 axis, Sint16 value) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            pad.leftStick.x = StickAxis(value);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            pad.leftStick.y = -StickAxis(value);
            break;  // SDL's y points down
        case SDL_CONTROLLER_AXIS_RIGHTX:
            pad.rightStick.x = StickAxis(value);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            pad.rightStick.y = -StickAxis(value);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            pad.leftTrigger = std::clamp(value / 32767.0f, 0.0f, 1.0f);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            pad.rightTrigger = std::clamp(value / 32767.0f, 0.0f, 1.0f);
            break;
        default:
            break;
    }
}

// Further buttons, such as the side ones, become Key::None, which the caller queues like other
// keys.
Key MouseKey(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return Key::Mouse0;
        case SDL_BUTTON_RIGHT:
            return Key::Mouse1;
        case SDL_BUTTON_MIDDLE:
            return Key::Mouse2;
        default:
            return Key::None;
    }
}

}  // namespace

// Window and render sizes can differ, for instance on high-density screens or with scaled
// rendering. In an 800×600 window with a 1600×1200 target, (100, 150) becomes (200, 900): scaled
// by 2 and measured from the bottom. The floor of 1 avoids dividing by zero when the window has no
// size.
Vec2 RenderMapping::FromWindow(float x, float y) const {
    float sx = static_cast<float>(renderWidth) / std::max(1, windowWidth);
    float sy = static_cast<float>(renderHeight) / std::max(1, windowHeight);
    return {x * sx, (static_cast<float>(windowHeight) - y) * sy};
}

// SDL gives touches as fractions of the window, so its size is not needed: (0.5, 0.25) on a
// 1600×1200 target is (800, 900).
Vec2 RenderMapping::FromNormalized(float x, float y) const {
    return {x * static_cast<float>(renderWidth), (1.0f - y) * static_cast<float>(renderHeight)};
}

// Scancodes name physical positions, so bindings stay in place on other keyboard layouts. The
// range checks rely on Key listing A to Z, Alpha1 to Alpha9 and F1 to F12 without gaps and in
// SDL's order.
Key KeyFromScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    // Zero is left to the switch because SDL places it after 9, not before 1.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return Key::Alpha0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_AC_BACK:
            return Key::Escape;  // a phone's back button
        case SDL_SCANCODE_RETURN:
            return Key::Return;
        // Both Enter keys give the same Key, so code that reads it cannot tell them apart.
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightControl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        default:
            return Key::None;
    }
}

// gamepad may be null, in which case controller events are dropped. Events that need no action
// from the window's owner return None, even when they queued input.
WindowSignal TranslateEvent(const SDL_Event& event, InputState& input, const RenderMapping& mapping,
                            GamepadState* gamepad) {
    switch (event.type) {
        case SDL_QUIT:
            return WindowSignal::Quit;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped so that a held key queues a single press, and holding F11
            // does not keep toggling full screen.
            if (event.key.repeat) return WindowSignal::None;
            bool down = event.type == SDL_KEYDOWN;
            // F11 is queued like other keys as well as signalled, and only its press signals.
            input.QueueKey(KeyFromScancode(event.key.keysym.scancode), down);
            return down && event.key.keysym.scancode == SDL_SCANCODE_F11
                       ? WindowSignal::ToggleFullScreen
                       : WindowSignal::None;
        }
        // Typed characters come from here and not from key events, since SDL has already applied
        // the layout, modifiers and input method.
        case SDL_TEXTINPUT:
            input.QueueText(event.text.text);
            return WindowSignal::None;
        case SDL_MOUSEMOTION:
            input.QueuePointerMove(mapping.FromWindow(static_cast<float>(event.motion.x),
                                                      static_cast<float>(event.motion.y)));
            return WindowSignal::None;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The press lands where the button went down, even without a motion event before it.
            input.QueuePointerMove(mapping.FromWindow(static_cast<float>(event.button.x),
                                                      static_cast<float>(event.button.y)));
            input.QueueKey(MouseKey(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            return WindowSignal::None;
        case SDL_MOUSEWHEEL: {
            float notches = static_cast<float>(event.wheel.y);
            // With flipped (natural) scrolling SDL reports the opposite sign; undoing it gives one
            // direction on all systems.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            input.QueueScroll(notches);
            return WindowSignal::None;
        }
        // The mask keeps 31 bits, so the id passed on fits an int and is never negative.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // SDL's finger ids are 64-bit and stable while the finger is down; the low bits
            // suffice.
            input.QueueTouch(static_cast<int>(event.tfinger.fingerId & 0x7fffffff),
                             PhaseOf(event.type),
                             mapping.FromNormalized(event.tfinger.x, event.tfinger.y));
            return WindowSignal::None;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Several controllers can send events; only the one this state was opened for may
            // change it, or two pads would overwrite each other's buttons.
            if (gamepad && gamepad->connected && event.cbutton.which == gamepad->instanceId)
                SetButton(*gamepad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            return WindowSignal::None;
        case SDL_CONTROLLERAXISMOTION:
            if (gamepad && gamepad->connected && event.caxis.which == gamepad->instanceId)
                SetAxis(*gamepad, event.caxis.axis, event.caxis.value);
            return WindowSignal::None;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return WindowSignal::Quit;
                // Releases that happen while another window has the focus may never arrive here,
                // so keys and pad inputs are let go now; otherwise they would stay held on return.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    input.ReleaseAll();
                    if (gamepad) gamepad->ClearInputs();
                    return WindowSignal::FocusLost;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    return WindowSignal::FocusGained;
                // SDL sends this for size changes made by the program as well as by the user, so
                // both reach the caller as Resized.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    return WindowSignal::Resized;
                default:
                    return WindowSignal::None;
            }
        default:
            return WindowSignal::None;
    }
}

}  // namespace furrow
