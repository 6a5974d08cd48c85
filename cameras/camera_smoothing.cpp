/*
 * Eases a value towards a moving goal with a spring step that keeps its speed between calls. The
 * scalar and vector forms share one way of computing the decay. DampAngle() only picks the nearest
 * equivalent goal and hands over to the scalar form.
 */
#include "cameras/camera_smoothing.h"

#include <algorithm>
#include <cmath>

namespace furrow::CameraSmoothing {
namespace {

struct Decay {
    float omega;
    float e;
};

Decay DecayFor(float smoothTime, float deltaTime) {
    float t = std::max(smoothTime, 0.0001f);
    float omega = 2.0f / t;
    // For smoothTime 0.3 and deltaTime 0.02, omega is 6.67, x is 0.133 and the factor is 0.875.
    float x = omega * deltaTime;
    return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x)};
}

}  // namespace

float Damp(float current, float goal, float& rate, float smoothTime, float deltaTime) {
    Decay d = DecayFor(smoothTime, deltaTime);
    float change = current - goal;
    float temp = (rate + d.omega * change) * deltaTime;
    rate = (rate - d.omega * temp) * d.e;
    float out = goal + (change + temp) * d.e;
    if ((goal - current > 0.0f) == (out > goal)) {
        out = goal;
        rate = 0;
    }
    return out;
}

float DampAngle(float current, float goal, float& rate, float smoothTime, float deltaTime) {
    float d = goal - current;
    // From 10 to 350 the difference 340 becomes -20, so the goal passed on is -10.
    d = Mathf::Clamp(d - std::floor(d / 360.0f) * 360.0f, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return Damp(current, current + d, rate, smoothTime, deltaTime);
}

Vec3 Damp(Vec3 current, Vec3 goal, Vec3& rate, float smoothTime, float deltaTime) {
    Decay d = DecayFor(smoothTime, deltaTime);
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        float change = current[i] - goal[i];
        float temp = (rate[i] + d.omega * change) * deltaTime;
        rate[i] = (rate[i] - d.omega * temp) * d.e;
        out[i] = goal[i] + (change + temp) * d.e;
    }
    // Positive only when the step has gone beyond the goal.
    if (Dot(goal - current, out - goal) > 0.0f) {
        out = goal;
        rate = Vec3();
    }
    return out;
}

}  // namespace furrow::CameraSmoothing
