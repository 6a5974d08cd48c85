// Turns SDL events into the engine's input state. Platform-internal: includes SDL, so game
// scripts never include it.
//
// Pointer and touch positions come out in render pixels with the origin at the bottom-left: the
// window is stretched over the render resolution (as a phone scales a lower resolution to its
// screen), so window coordinates scale by render / window size on each axis and y flips.
#pragma once
#include <SDL_events.h>

#include "core/input.h"
#include "engine/platform/gamepad_state.h"

namespace furrow {

struct RenderMapping {
    int windowWidth = 1;  // in the units of SDL's mouse events (window points)
    int windowHeight = 1;
    int renderWidth = 1;
    int renderHeight = 1;

    // A window point (origin top-left) in render pixels (origin bottom-left).
    Vec2 FromWindow(float x, float y) const;
    // A normalised touch position (0..1 across the window, origin top-left) in render pixels.
    Vec2 FromNormalized(float x, float y) const;
};

// What an event means beyond the input state; the window acts on these.
enum class WindowSignal { None, Quit, FocusLost, FocusGained, Resized, ToggleFullScreen };

// The engine key for an SDL scancode; Key::None for keys the game does not know.
Key KeyFromScancode(SDL_Scancode scancode);

// Queues what `event` means into `input` (and into `gamepad`, when given, for events of its
// controller) and reports window-level meaning. Key repeats are dropped; losing focus releases
// every held key so none sticks. F11 (pressed) reports ToggleFullScreen and still reaches input.
WindowSignal TranslateEvent(const SDL_Event& event, InputState& input, const RenderMapping& mapping,
                            GamepadState* gamepad = nullptr);

}  // namespace furrow
