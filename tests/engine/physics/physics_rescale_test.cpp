// A static trigger moved or resized in place (a pulsing marker) keeps meeting what its new
// size and place reach, on the shape it has, as a rebuilt one would.
#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

class PhysicsRescale : public PhysicsTest {
protected:
    void SetUp() override {
        gate = Object("Gate", {0, 0, 0});
        box = gate->AddComponent<BoxCollider>();
        box->size = {4, 1, 1};
        box->isTrigger = true;
        log = gate->AddComponent<EventRecorder>();
        SceneObject* ball = SphereBody("Ball", {0, 1.5f, 0}, 0.25f);
        ball->GetComponent<RigidBody>()->SetKinematic(true);
        Run(0.1f);
    }
    void Height(float y) {
        gate->GetTransform().SetLocalScale({1, y, 1});
        Run(0.05f);
    }
    SceneObject* gate = nullptr;
    BoxCollider* box = nullptr;
    EventRecorder* log = nullptr;
};

TEST_F(PhysicsRescale, ATriggerPulsingInHeightEntersAndLeavesWhatItsHeightReaches) {
    EXPECT_EQ(log->Count("enter"), 0);
    // Up and down as a marker pulses: the ball (1.25 .. 1.75 m) is inside while the box's top,
    // at half its height, is above 1.25 m.
    const std::pair<float, int> heights[] = {{2, 0},    {2.6f, 1}, {4, 1}, {3, 1},
                                             {2.4f, 0}, {1.4f, 0}, {4, 1}};
    int inside = 0;
    for (auto [height, in] : heights) {
        SCOPED_TRACE(height);
        Height(height);
        inside = log->Count("enter") - log->Count("exit");
        EXPECT_EQ(inside, in);
        EXPECT_NEAR(box->GetBounds().Size().y, height, 1e-3f);
    }
    EXPECT_EQ(log->Count("enter"), 2);
    // Squeezed thinner than its margin, and moved: it still follows.
    Height(0.01f);
    EXPECT_EQ(log->Count("exit"), 2);
    EXPECT_NEAR(box->GetBounds().Size().y, 0.01f, 1e-3f);
    gate->GetTransform().SetPositionAndRotation({0, 1.5f, 0}, Quat::Identity());
    Run(0.05f);
    EXPECT_EQ(log->Count("enter"), 3);
    gate->GetTransform().SetPosition({10, 1.5f, 0});
    Run(0.05f);
    EXPECT_EQ(log->Count("exit"), 3);
}

}  // namespace
}  // namespace furrow::test
