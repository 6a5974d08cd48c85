// TimedDestroy on the real engine and physics: after its delay in scaled seconds, and with
// waitForSleep only once its body has settled (or the longest wait is over).
#include "shell/timed_destroy.h"

#include "core/engine.h"
#include "core/time.h"
#include "engine/physics/rigid_body.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

TEST_F(ShellTest, TimedDestroyGoesAfterItsDelayOrOnceItsBodySleeps) {
    const std::string scene = R"([
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
      {"name": "Puff", "components": [{"type": "TimedDestroy", "fields": {"delay": 1}}]},
      {"name": "Rock", "position": [0, 3, 0], "components": [{"type": "RigidBody", "fields": {"mass": 50}},
        {"type": "BoxCollider", "fields": {"size": [0.6, 0.6, 0.6]}},
        {"type": "TimedDestroy", "fields": {"delay": 0.2, "waitForSleep": true}}]},
      {"name": "Drifting", "position": [10, 5, 0], "components": [{"type": "RigidBody", "fields": {"useGravity": false}},
        {"type": "BoxCollider"}, {"type": "TimedDestroy", "fields": {"delay": 0.2, "waitForSleep": true, "maxWait": 2}}]},
      {"name": "Bad", "components": [{"type": "TimedDestroy", "fields": {"delay": -4}}]}])";
    Start("Traps", "none", 1080, 2340, false, WriteContent({{"Traps", scene}}));
    E().Find("Drifting")->GetComponent<RigidBody>()->SetVelocity({0, 0, 0.5f});
    auto alive = [&](const char* name) { return E().Find(name) != nullptr; };
    Frames(1);
    EXPECT_FALSE(alive("Bad"));  // a delay below zero is none
    Time::SetScale(0.5f);        // scaled seconds: one second of delay takes two
    Seconds(1.9f);
    EXPECT_TRUE(alive("Puff"));
    EXPECT_TRUE(alive("Rock"));  // past its delay, but still falling or rolling
    Seconds(0.2f);
    EXPECT_FALSE(alive("Puff"));
    Time::SetScale(0);  // paused: nothing goes
    Seconds(5);
    EXPECT_TRUE(alive("Drifting"));
    Time::SetScale(1);
    // Still moving when its time ran out: gone at delay + maxWait, 2.2 s (1.07 s so far).
    Seconds(1.0f);
    EXPECT_TRUE(alive("Drifting"));
    Seconds(0.2f);
    EXPECT_FALSE(alive("Drifting"));
    float waited = 0;
    while (alive("Rock") && waited < 10) {
        EXPECT_FALSE(E().Find("Rock")->GetComponent<RigidBody>()->IsSleeping());
        Frames(1);
        waited += 1 / 60.0f;
    }
    EXPECT_FALSE(alive("Rock"));
}

}  // namespace
}  // namespace furrow::test
