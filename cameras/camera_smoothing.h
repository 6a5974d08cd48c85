// The critically damped smoothing the chase camera eases its angles and vectors with.
//
// Each step moves `current` towards `goal` over roughly `smoothTime` seconds; `rate` is the
// caller's state (units per second), kept between calls and zeroed when the goal is reached.
// The decay is the cubic approximation 1 / (1 + x + 0.48 x² + 0.235 x³) of e^−x, x = 2Δt / T,
// with T raised to at least 0.0001 s. The rate of change is not limited. A step never carries
// the value past its goal: when it would, the value lands on the goal and the rate is cleared.
#pragma once
#include "core/math.h"

namespace furrow::CameraSmoothing {

float Damp(float current, float goal, float& rate, float smoothTime, float deltaTime);

// As Damp, towards the equivalent of `goal` (degrees) nearest to `current`: from 350 towards 10
// it heads up through 360 rather than back down. The result is not wrapped.
float DampAngle(float current, float goal, float& rate, float smoothTime, float deltaTime);

// Every component with one shared decay; the overshoot test is made on the whole vector (the
// step lands on the goal once it has gone past it along the approach direction).
Vec3 Damp(Vec3 current, Vec3 goal, Vec3& rate, float smoothTime, float deltaTime);

}  // namespace furrow::CameraSmoothing
