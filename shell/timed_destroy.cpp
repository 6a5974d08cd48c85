/*
 * Adds up scaled frame time and asks the engine to destroy the object once, when the delay and any
 * wait for its body are over.
 */
#include "shell/timed_destroy.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "engine/physics/rigid_body.h"

namespace furrow {

void TimedDestroy::OnStart() {
    elapsed_ = 0;
}

void TimedDestroy::OnFrame() {
    if (done_) return;
    elapsed_ += Time::Delta();
    // A delay that is not a number goes at once rather than never.
    const float due = std::isfinite(delay) ? std::max(delay, 0.0f) : 0.0f;
    if (elapsed_ < due) return;
    if (waitForSleep) {
        const RigidBody* body = GetComponent<RigidBody>();
        const float limit = std::isfinite(maxWait) ? std::max(maxWait, 0.0f) : 0.0f;
        // A kinematic body is not waited for. With a delay of 2 and a maxWait of 30, a body that
        // stays awake keeps its object until 32 seconds.
        if (body && !body->isKinematic && !body->IsSleeping() && elapsed_ < due + limit) return;
    }
    // Stops a second destroy request should another frame run first.
    done_ = true;
    Engine::Current().Destroy(&Object());
}

void TimedDestroy::Register() {
    RegisterType<TimedDestroy>("TimedDestroy")
        .Field("delay", &TimedDestroy::delay)
        .Field("waitForSleep", &TimedDestroy::waitForSleep)
        .Field("maxWait", &TimedDestroy::maxWait);
}

}  // namespace furrow
