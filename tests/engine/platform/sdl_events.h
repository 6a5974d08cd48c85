// SDL events built by hand, as the window would deliver them, for the platform tests.
#pragma once
#include <SDL.h>

namespace furrow::test::sdl_events {

// Builds single SDL events for tests to translate or push onto SDL's queue. Each builder zeroes
// the whole event, then sets its type and a few fields, so timestamps, window ids and the like
// stay 0.
inline SDL_Event KeyEvent(SDL_Scancode scancode, bool down, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scancode;
    e.key.repeat = static_cast<Uint8>(repeat);
    return e;
}

inline SDL_Event MouseButton(Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event MouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Takes fractions of the window from 0 to 1, not points as the mouse builders do.
inline SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

inline SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

}  // namespace furrow::test::sdl_events
