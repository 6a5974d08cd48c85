// SDL events → input state, without a window: events are built by hand and fed through
// TranslateEvent, then the frame's input is applied as the engine would.
#include <gtest/gtest.h>

#include "engine/platform/event_translation.h"
#include "tests/engine/platform/sdl_events.h"

namespace furrow {
namespace {

// A 640 × 360 window showing a 1280 × 720 render: twice the window points on each axis.
const RenderMapping kMapping{640, 360, 1280, 720};

using namespace test::sdl_events;

// Compares each axis on its own, so a failure shows which of the two is off.
void ExpectVec(Vec2 actual, Vec2 expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

// Checks the scancode table directly first, then follows one key through press, repeat and
// release. Two scancodes may share a key, as Return and the keypad's Enter do, and one without a
// key of its own gives None.
TEST(EventTranslation, KeysMapByScancode) {
    const std::pair<SDL_Scancode, Key> table[] = {
        {SDL_SCANCODE_W, Key::W},
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_S, Key::S},
        {SDL_SCANCODE_D, Key::D},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_0, Key::Alpha0},
        {SDL_SCANCODE_1, Key::Alpha1},
        {SDL_SCANCODE_9, Key::Alpha9},
        {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_LSHIFT, Key::LeftShift},
        {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_RETURN, Key::Return},
        {SDL_SCANCODE_UP, Key::Up},
        {SDL_SCANCODE_DOWN, Key::Down},
        {SDL_SCANCODE_LEFT, Key::Left},
        {SDL_SCANCODE_RIGHT, Key::Right},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F3, Key::F3},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_AC_BACK, Key::Escape},
        {SDL_SCANCODE_KP_ENTER, Key::Return},
        {SDL_SCANCODE_CAPSLOCK, Key::None},
    };
    for (auto [scancode, key] : table) {
        SCOPED_TRACE(SDL_GetScancodeName(scancode));
        EXPECT_EQ(KeyFromScancode(scancode), key);
    }

    // Translated events only show in the queries after BeginFrame, so each step below feeds its
    // events, begins a frame and then looks.
    InputState input;
    EXPECT_EQ(TranslateEvent(KeyEvent(SDL_SCANCODE_W, true), input, kMapping), WindowSignal::None);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(Key::W));
    // A held key's auto-repeat is no new press.
    TranslateEvent(KeyEvent(SDL_SCANCODE_W, true, 1), input, kMapping);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKey(Key::W));
    // The key is still held, but its press belonged to the frame before.
    EXPECT_FALSE(input.GetKeyDown(Key::W));
    TranslateEvent(KeyEvent(SDL_SCANCODE_W, false), input, kMapping);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyUp(Key::W));
    EXPECT_FALSE(input.GetKey(Key::W));

    // F11 asks for full screen and still reaches the game.
    EXPECT_EQ(TranslateEvent(KeyEvent(SDL_SCANCODE_F11, true), input, kMapping),
              WindowSignal::ToggleFullScreen);
    // Only the press asks for the toggle; if the release did too, one tap would switch full screen
    // twice.
    EXPECT_EQ(TranslateEvent(KeyEvent(SDL_SCANCODE_F11, false), input, kMapping),
              WindowSignal::None);
    // Press and release both arrived before this one frame, and the press must still be seen: a
    // quick tap is not lost.
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(Key::F11));
}

// Window points count down from the top and render pixels up from the bottom, so x becomes 2x and
// y becomes 720 - 2y: (100, 60) gives (200, 600). The mouse axes report the movement between
// frames at 0.1 per render pixel.
TEST(EventTranslation, MouseScalesToRenderPixelsWithYUp) {
    InputState input;
    TranslateEvent(MouseMotion(100, 60), input, kMapping);
    input.BeginFrame();
    ExpectVec(input.PointerPosition(), {200, 600});
    TranslateEvent(MouseMotion(110, 80), input, kMapping);
    input.BeginFrame();
    ExpectVec(input.PointerPosition(), {220, 560});
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 2.0f);   // 20 render pixels right
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -4.0f);  // 40 render pixels down

    // Corners: the window's top-left is the render's top-left, its bottom-right (640, 360) is
    // (1280, 0).
    TranslateEvent(MouseMotion(640, 360), input, kMapping);
    input.BeginFrame();
    ExpectVec(input.PointerPosition(), {1280, 0});

    // SDL numbers the middle button before the right one, while Mouse1 is the right and Mouse2 the
    // middle, so the button number cannot simply be shifted.
    const std::pair<Uint8, Key> buttons[] = {{SDL_BUTTON_LEFT, Key::Mouse0},
                                             {SDL_BUTTON_RIGHT, Key::Mouse1},
                                             {SDL_BUTTON_MIDDLE, Key::Mouse2}};
    for (auto [button, key] : buttons) {
        SCOPED_TRACE(KeyName(key));
        // A press moves the pointer to where it happened, even with no motion event first.
        TranslateEvent(MouseButton(button, true, 320, 180), input, kMapping);
        input.BeginFrame();
        EXPECT_TRUE(input.GetKeyDown(key));
        ExpectVec(input.PointerPosition(), {640, 360});
        TranslateEvent(MouseButton(button, false, 0, 0), input, kMapping);
        // A release moves the pointer as well: (0, 0) in the window is the render's top left, (0,
        // 720).
        input.BeginFrame();
        EXPECT_TRUE(input.GetKeyUp(key));
        ExpectVec(input.PointerPosition(), {0, 720});
    }

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    TranslateEvent(wheel, input, kMapping);
    input.BeginFrame();
    // Each wheel step counts 0.1, so two steps give 0.2.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.2f);
    // The same event with only its direction changed: a flipped wheel must have its sign reversed.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    TranslateEvent(wheel, input, kMapping);
    input.BeginFrame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), -0.2f);
}

// Follows one finger from touch to lift. SDL gives finger positions as fractions of the window, so
// they scale by the render size with y turned over: (0.25, 0.25) becomes (320, 720 - 180).
TEST(EventTranslation, FingersBecomeTouchesWithPhases) {
    InputState input;
    TranslateEvent(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f), input, kMapping);
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 7);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    ExpectVec(input.GetTouch(0).position, {320, 540});

    TranslateEvent(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), input, kMapping);
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    ExpectVec(input.GetTouch(0).position, {640, 360});
    ExpectVec(input.GetTouch(0).deltaPosition, {320, -180});

    // No event came in for this frame, so the finger rests: the phase changes without any input
    // from SDL.
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

    TranslateEvent(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f), input, kMapping);
    // A lifted finger stays listed for one frame so the game can see it end; the frame after drops
    // it.
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST(EventTranslation, TwoFingerPinchReportsFingerDistance) {
    auto distance = [](const InputState& in) {
        return Distance(in.GetTouch(0).position, in.GetTouch(1).position);
    };
    InputState input;
    // 64-bit finger ids keep apart through the translation.
    const SDL_FingerID first = 0x100000001, second = 0x100000002;
    TranslateEvent(Finger(SDL_FINGERDOWN, first, 0.4f, 0.5f), input, kMapping);
    TranslateEvent(Finger(SDL_FINGERDOWN, second, 0.6f, 0.5f), input, kMapping);
    input.BeginFrame();
    // Must hold before touches 0 and 1 are read below.
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_NE(input.GetTouch(0).fingerId, input.GetTouch(1).fingerId);
    // The fingers sit at x = 512 and 768 on the same height, 256 pixels apart.
    EXPECT_NEAR(distance(input), 0.2f * 1280, 1e-3);

    // Spread apart, along a diagonal too: the distance is in render pixels on both axes.
    TranslateEvent(Finger(SDL_FINGERMOTION, first, 0.2f, 0.3f), input, kMapping);
    TranslateEvent(Finger(SDL_FINGERMOTION, second, 0.8f, 0.7f), input, kMapping);
    // Both motions land in this one frame, so both touches must report Moved together. The fingers
    // are now at (256, 504) and (1024, 216), about 820 pixels apart.
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_NEAR(distance(input), std::hypot(0.6f * 1280, 0.4f * 720), 1e-2);
    // Position less delta is where each finger was a frame ago.
    float previous = Distance(input.GetTouch(0).position - input.GetTouch(0).deltaPosition,
                              input.GetTouch(1).position - input.GetTouch(1).deltaPosition);
    EXPECT_NEAR(previous, 0.2f * 1280, 1e-2);  // the frame's deltas give the pinch's start
}

// Checks the signal returned for each window event, then what losing focus does to held input.
// Quitting the application and closing the window give the same signal.
TEST(EventTranslation, WindowEvents) {
    InputState input;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(TranslateEvent(quit, input, kMapping), WindowSignal::Quit);
    EXPECT_EQ(TranslateEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE), input, kMapping),
              WindowSignal::Quit);
    EXPECT_EQ(TranslateEvent(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), input, kMapping),
              WindowSignal::Resized);
    EXPECT_EQ(TranslateEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), input, kMapping),
              WindowSignal::FocusGained);

    // Losing focus lets go of held keys and pad buttons, so nothing sticks down meanwhile.
    GamepadState pad;
    pad.connected = true;
    pad.instanceId = 3;
    pad.a = true;
    TranslateEvent(KeyEvent(SDL_SCANCODE_W, true), input, kMapping);
    input.BeginFrame();
    // Makes sure the key really is held, or its release below would prove nothing.
    ASSERT_TRUE(input.GetKey(Key::W));
    // The pad is passed in here so that it can be cleared along with the keys.
    EXPECT_EQ(TranslateEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), input, kMapping, &pad),
              WindowSignal::FocusLost);
    input.BeginFrame();
    EXPECT_FALSE(input.GetKey(Key::W));
    EXPECT_FALSE(pad.a);
    // Only the held buttons are let go; the pad itself is still plugged in.
    EXPECT_TRUE(pad.connected);
}

// Pad events are written straight into the GamepadState, so unlike keys they can be checked
// without beginning a frame. An event counts only if its sender matches the pad's instanceId, here
// 3.
TEST(EventTranslation, GamepadButtonsAndAxes) {
    InputState input;
    GamepadState pad;
    pad.connected = true;
    pad.instanceId = 3;
    // The parameter `which` picks the axis, while the event's own `which` field holds the id of
    // the sending controller, taken from `from`.
    auto axis = [&](Uint8 which, Sint16 value, SDL_JoystickID from = 3) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = from;
        e.caxis.axis = which;
        e.caxis.value = value;
        TranslateEvent(e, input, kMapping, &pad);
    };
    auto button = [&](Uint8 which, bool down, SDL_JoystickID from = 3) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = from;
        e.cbutton.button = which;
        TranslateEvent(e, input, kMapping, &pad);
    };

    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed away: up
    // SDL's range is lopsided, -32768 to 32767, yet both ends must come out as a full 1.
    EXPECT_FLOAT_EQ(pad.leftStick.x, 1);
    EXPECT_FLOAT_EQ(pad.leftStick.y, 1);
    // 2000 / 32767 is about 0.06, under the dead zone of 0.12.
    axis(SDL_CONTROLLER_AXIS_LEFTX, 2000);  // resting drift inside the dead zone
    EXPECT_FLOAT_EQ(pad.leftStick.x, 0);
    // Half way is 0.5; taking off 0.12 and dividing by the remaining 0.88 gives about 0.43, so the
    // stick starts from 0 at the dead zone's edge and still reaches 1.
    axis(SDL_CONTROLLER_AXIS_LEFTX, -16384);  // half way, rescaled past the dead zone
    EXPECT_NEAR(pad.leftStick.x, -(0.5f - 0.12f) / 0.88f, 1e-3);
    axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    EXPECT_FLOAT_EQ(pad.rightStick.y, -1);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // Triggers are not rescaled: a quarter pull reads 0.25, where the stick's rule would give
    // about 0.15.
    axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 8192);
    EXPECT_FLOAT_EQ(pad.rightTrigger, 1);
    EXPECT_NEAR(pad.leftTrigger, 0.25f, 1e-3);

    const std::pair<Uint8, bool GamepadState::*> table[] = {
        {SDL_CONTROLLER_BUTTON_A, &GamepadState::a},
        {SDL_CONTROLLER_BUTTON_B, &GamepadState::b},
        {SDL_CONTROLLER_BUTTON_X, &GamepadState::x},
        {SDL_CONTROLLER_BUTTON_Y, &GamepadState::y},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, &GamepadState::leftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, &GamepadState::rightShoulder},
        {SDL_CONTROLLER_BUTTON_START, &GamepadState::start},
        {SDL_CONTROLLER_BUTTON_BACK, &GamepadState::back},
    };
    // Each button is pressed and let go in turn, so all of them are up again when the loop ends
    // and the check of another controller starts from a clean state.
    for (auto [which, field] : table) {
        SCOPED_TRACE(
            SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(which)));
        button(which, true);
        EXPECT_TRUE(pad.*field);
        button(which, false);
        EXPECT_FALSE(pad.*field);
    }

    // Another controller's events are not this one's.
    button(SDL_CONTROLLER_BUTTON_A, true, 9);
    // If this were taken, the stick would jump to 1 instead of keeping its earlier half-way value.
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767, 9);
    EXPECT_FALSE(pad.a);
    EXPECT_NEAR(pad.leftStick.x, -(0.5f - 0.12f) / 0.88f, 1e-3);
}

}  // namespace
}  // namespace furrow
