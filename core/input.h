// Input state of the current frame: keys, pointer axes, touches.
//
// Backends (the window, `furrow sim`) queue raw events at any time; BeginFrame applies them at the
// start of a frame, so every script sees the same state for the whole frame. A key pressed and
// released between two frames is down in one frame and up in the next.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"

namespace furrow {

enum class Key {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Escape,
    Return,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Up,
    Down,
    Left,
    Right,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Mouse0,
    Mouse1,
    Mouse2,
    Count
};

const char* KeyName(Key key);
// Accepts the names above ("Escape", "LeftShift", "H", "Alpha1"), case-insensitive; None if
// unknown.
Key KeyFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // pixels, origin bottom-left
    Vec2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class InputState {
public:
    // Raw events, applied at the next BeginFrame.
    void QueueKey(Key key, bool down);
    void QueuePointerMove(Vec2 position);
    void QueueScroll(float notches);
    void QueueTouch(int fingerId, TouchPhase phase, Vec2 position);
    // Text the keyboard typed (UTF-8, as the window's text events give it).
    // Past a few kilobytes a frame the rest is dropped: nothing reads that much.
    void QueueText(std::string_view utf8) {
        if (textQueued_.size() + utf8.size() <= 4096) textQueued_ += utf8;
    }
    void ReleaseAll();

    void BeginFrame();

    // What the game's key bindings see. While a text field holds the keyboard, the keys that type
    // or edit text (all but the F keys and the mouse buttons) read as up, and a key pressed
    // meanwhile stays hidden until it is released, so typing "h" never honks or wipes a store.
    bool GetKey(Key key) const { return held_[Index(key)] && !Hidden(Index(key)); }
    bool GetKeyDown(Key key) const { return down_[Index(key)] && !Hidden(Index(key)); }
    bool GetKeyUp(Key key) const { return up_[Index(key)] && !Hidden(Index(key)); }
    // This frame's press of `key` as it came, hidden or not: for the field holding the keyboard.
    bool GetTypingKeyDown(Key key) const { return down_[Index(key)]; }
    // The text field that holds the keyboard (its entity id, 0 for none); from the next BeginFrame
    // on the typing keys are its alone. Set by TextField's Focus and Blur.
    void SetKeyboardOwner(uint64_t id) { keyboardOwner_ = id; }
    uint64_t KeyboardOwner() const { return keyboardOwner_; }
    // A text field held the keyboard when this frame began.
    bool IsTyping() const { return typing_; }
    bool AnyKeyDown() const;
    // Takes this frame's press and release of `key` away from every later reader (an overlay that
    // answered the key); the key still counts as held.
    void ClaimKey(Key key) { down_[Index(key)] = up_[Index(key)] = false; }
    // "Mouse X", "Mouse Y" (pointer movement this frame, 0.1 per pixel), "Mouse ScrollWheel"
    // (0.1 per notch); any other name reads 0.
    float GetAxis(std::string_view name) const;
    Vec2 PointerPosition() const { return pointer_; }
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_[index]; }
    const std::vector<Touch>& Touches() const { return touches_; }
    // The text typed since the previous frame (UTF-8 as the window gave it; may be empty).
    const std::string& TypedText() const { return typed_; }

    struct KeyEvent {
        Key key;
        bool down;
    };
    struct TouchEvent {
        int fingerId;
        TouchPhase phase;
        Vec2 position;
    };
    // The raw events waiting for the next BeginFrame, in the order queued: what a recorded drive
    // keeps, so that queueing them again reproduces the frame.
    const std::vector<KeyEvent>& QueuedKeys() const { return keyQueue_; }
    const std::vector<TouchEvent>& QueuedTouches() const { return touchQueue_; }
    bool QueuedPointerMove(Vec2& position) const {
        position = pointerQueued_;
        return pointerMoved_;
    }
    float QueuedScroll() const { return scrollQueued_; }
    const std::string& QueuedText() const { return textQueued_; }

private:
    static size_t Index(Key key) { return static_cast<size_t>(key); }
    static bool IsTypingKey(size_t i);
    bool Hidden(size_t i) const { return swallowed_[i] || (typing_ && IsTypingKey(i)); }
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> down_{};
    std::array<bool, kKeys> up_{};
    std::array<bool, kKeys> swallowed_{};  // pressed while typing, not released since
    uint64_t keyboardOwner_ = 0;
    bool typing_ = false;
    std::vector<KeyEvent> keyQueue_;
    std::vector<KeyEvent> deferred_;
    std::vector<TouchEvent> touchQueue_;
    std::vector<Touch> touches_;
    Vec2 pointer_;
    Vec2 pointerQueued_;
    bool pointerMoved_ = false;
    Vec2 pointerDelta_;
    float scroll_ = 0;
    float scrollQueued_ = 0;
    std::string typed_;
    std::string textQueued_;
};

// The current engine's input state.
class Input {
public:
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static float GetAxis(std::string_view name);
    static Vec2 PointerPosition();
    static int TouchCount();
    static Touch GetTouch(int index);
};

}  // namespace furrow
