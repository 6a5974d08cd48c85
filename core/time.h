// Time of the frame being run.
//
// Game time advances by the frame Δ = min(unscaled frame time, MaximumDelta) × time scale. Inside a
// physics step Delta() is the fixed step. GameTime() is the game clock: seconds since the engine
// started, advancing with the time scale.
#pragma once
#include <cstdint>

namespace furrow {

struct TimeState {
    double gameTime = 0;
    double unscaledTime = 0;
    float delta = 0;
    float unscaledDelta = 0;
    float frameDelta = 0;  // Δ of the current frame (Delta() returns the fixed step in physics)
    float fixedDelta = 0.02f;
    float scale = 1;
    float maximumDelta = 1.0f / 3.0f;
    int64_t frameCount = 0;
    double levelLoadTime = 0;  // game time when the active scene was swapped in
    bool inPhysicsStep = false;
};

class Time {
public:
    static float GameTime();
    static double GameTimeExact();
    // Game seconds since the active scene was loaded (since the start for the first one).
    static float SinceLevelLoad();
    static float UnscaledTime();
    static float Delta();
    static float UnscaledDelta();
    static float FixedDelta();
    static void SetFixedDelta(float seconds);
    static float Scale();
    // Clamped to [0, 100]; 0 stops physics and scaled waits but not the every-frame work.
    static void SetScale(float scale);
    static int64_t FrameCount();
    static bool InPhysicsStep();
};

}  // namespace furrow
