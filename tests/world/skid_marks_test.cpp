// Skid marks from a real wheel sliding sideways on real physics: the hysteresis between starting
// and ending a skid, the mark carried along the contact point, the airborne wheel, the road
// effect, and the bound on the marks a wheel keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/game.h"
#include "core/assets.h"
#include "core/engine.h"
#include "core/scene_file.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "tests/support/log_capture.h"
#include "world/skid_marks.h"
#include "world/skid_trail.h"

namespace furrow {
namespace {

// Holds the cart rolling straight ahead at `forward` m/s while steering its sideways speed so the
// watched wheel's measured sideways slip settles at `targetSlip`.
class SlipHolder : public Script {
public:
    // The wheel whose slip is steered. While it is unset the cart is left to the physics.
    Ref<WheelCollider> wheel;
    float forward = 8;
    float targetSlip = 0;

    // Works as a feedback loop: each step adds a share of the remaining error to the sideways
    // speed. With a target of 0.08, a measured slip of 0 and 8 m/s forward, one step adds 0.08 * 8
    // * 0.5 = 0.32 m/s. Once the slip matches, nothing is added and the speed holds.
    void OnPhysicsStep() override {
        RigidBody* body = Object().GetComponent<RigidBody>();
        WheelCollider* w = wheel.Get();
        if (!body || !w) return;
        WheelHit hit;
        // Without ground contact there is no slip to measure, so the last sideways speed is kept
        // and the cart goes on drifting through the air.
        if (w->GetGroundHit(hit)) lateral_ += (targetSlip - hit.sidewaysSlip) * forward * 0.5f;
        // A target of 0 stops the slide at once instead of letting the loop work it off over
        // several steps.
        if (targetSlip == 0) lateral_ = 0;
        Vec3 v = body->Velocity();
        // The vertical speed is passed through so that gravity and the suspension still act.
        // Turning is cancelled, or the cart would yaw and change the slip angle.
        body->SetVelocity({lateral_, v.y, forward});
        body->SetAngularVelocity({});
    }

private:
    // Sideways speed in m/s, built up from step to step.
    float lateral_ = 0;
};

// A cart on four wheels rolls along a flat road whose top is at y = 0, and only one wheel leaves
// marks. The road runs from z = -200 to 200 and the cart starts at -150, so at 8 m/s it has over
// 40 seconds before the edge.
class SkidMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        RegisterType<SlipHolder>("SkidTestSlipHolder");
        engine.SetPhysics(&world);
        SceneObject* ground = engine.CreateObject("Ground");
        ground->SetTag("Road");
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {200, 1, 400};

        cart = engine.CreateObject("Cart");
        cart->GetTransform().SetPosition({0, 0.75f, -150});
        cart->AddComponent<RigidBody>()->mass = 600;
        cart->AddComponent<BoxCollider>()->size = {1.6f, 0.4f, 2.6f};
        for (Vec3 at : {Vec3{-0.8f, 0, 1.1f}, Vec3{0.8f, 0, 1.1f}, Vec3{-0.8f, 0, -1.1f},
                        Vec3{0.8f, 0, -1.1f}}) {
            SceneObject* o = engine.CreateObject("Wheel", &cart->GetTransform());
            o->GetTransform().SetLocalPosition(at);
            WheelCollider* w = o->AddComponent<WheelCollider>();
            w->radius = 0.4f;
            w->sidewaysFriction.stiffness = 0.3f;  // slides easily: a wet road
            // The first wheel made is the one watched. It carries the marks and gives the holder
            // its slip.
            if (!wheel) wheel = w;
        }
        skid = wheel->Object().AddComponent<SkidMarks>();
        skid->CorrespondingCollider = wheel;
        std::string error;
        skid->skidMark = {"SkidMark", LoadAsset<Template>("SkidMark", error)};
        ASSERT_TRUE(skid->skidMark.Get()) << error;
        holder = cart->AddComponent<SlipHolder>();
        holder->wheel = wheel;
        // One second with a target slip of 0, so the cart drops onto its wheels and rolls straight
        // before a test begins.
        Run(1.0f);
    }

    // Adding 0.5 rounds to the nearest frame, so 0.3 s gives 18 frames even if the float product
    // lands just below 18.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) engine.RunFrame(1 / 60.f);
    }
    // Settles the slip at `target` and checks the wheel really measures it.
    void Slide(float target) {
        holder->targetSlip = target;
        Run(1.0f);
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        // The tolerance keeps the levels apart: a target of 0.05 stays within 0.046 to 0.054, well
        // clear of 0.08.
        ASSERT_NEAR(std::fabs(hit.sidewaysSlip), target, 0.004f) << "the fixture misses its slip";
    }

    // Trail objects in the scene: marks and road effects alike.
    int Trails() const {
        int n = 0;
        engine.ForEachObject([&](SceneObject& o) { n += o.GetComponent<SkidTrail>() != nullptr; });
        return n;
    }

    static EngineOptions Options() {
        EngineOptions o;
        o.contentDir = FURROW_CONTENT_DIR;
        return o;
    }

    Engine engine{Options(), nullptr};
    PhysicsWorld world;  // after the engine: it must go first
    SceneObject* cart = nullptr;
    WheelCollider* wheel = nullptr;
    SkidMarks* skid = nullptr;
    SlipHolder* holder = nullptr;
};

// The same slip of 0.05 is tried in three states: idle, during a skid and after one. Only during a
// skid does it leave the wheel skidding.
TEST_F(SkidMarksTest, StartsAbovePointZeroEightKeepsAtPointZeroFiveEndsAtPointZeroOne) {
    Slide(0.05f);
    EXPECT_FALSE(skid->IsSkidding()) << "0.05 from idle starts nothing";
    EXPECT_EQ(skid->MarkCount(), 0);

    Slide(0.08f);
    ASSERT_TRUE(skid->IsSkidding());
    SceneObject* mark = skid->CurrentMark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Name(), "skid");
    // Carried as a free object on the contact point, not at the axle.
    EXPECT_EQ(mark->GetTransform().Parent(), nullptr);
    WheelHit hit;
    ASSERT_TRUE(wheel->GetGroundHit(hit));
    EXPECT_NEAR(mark->GetTransform().Position().y, hit.point.y, 0.02f);
    EXPECT_LT(mark->GetTransform().Position().y, wheel->GetTransform().Position().y - 0.3f);
    // At 8 m/s the mark is carried for several metres within the second, so its trail must have
    // gathered many points.
    EXPECT_GT(mark->GetComponent<SkidTrail>()->PointCount(), 20);

    Slide(0.05f);
    EXPECT_TRUE(skid->IsSkidding()) << "0.05 keeps a skid going";
    EXPECT_EQ(skid->CurrentMark(), mark);

    // With the tolerance the slip lies between 0.001 and 0.009, below the end level of 0.01.
    Slide(0.005f);
    EXPECT_FALSE(skid->IsSkidding()) << "at 0.01 or less it ends";
    Vec3 left = mark->GetTransform().Position();
    Slide(0.05f);
    EXPECT_FALSE(skid->IsSkidding());
    // The cart has rolled on about 8 m by now, so a mark still tied to the wheel would have moved.
    EXPECT_EQ(mark->GetTransform().Position(), left) << "a finished mark stays where it was left";

    Slide(0.08f);
    EXPECT_TRUE(skid->IsSkidding());
    EXPECT_NE(skid->CurrentMark(), mark) << "a new skid makes a new mark";
    // The finished mark still counts, as it stays visible until it fades.
    EXPECT_EQ(skid->MarkCount(), 2);
}

TEST_F(SkidMarksTest, AnAirborneWheelEndsTheSkidInsteadOfKeepingItsLastSlip) {
    Slide(0.08f);
    ASSERT_TRUE(skid->IsSkidding());
    SceneObject* mark = skid->CurrentMark();
    // Thrown up, still moving sideways.
    cart->GetTransform().SetPosition(cart->GetTransform().Position() + Vec3(0, 6, 0));
    // Two frames are far too short to fall back six metres, so the wheel is surely in the air when
    // checked.
    engine.RunFrame(1 / 60.f);
    engine.RunFrame(1 / 60.f);
    ASSERT_FALSE(wheel->IsGrounded());
    EXPECT_FALSE(skid->IsSkidding());
    Vec3 left = mark->GetTransform().Position();
    EXPECT_LT(left.y, 0.1f) << "the mark stays on the ground";
}

TEST_F(SkidMarksTest, AWheelPutElsewhereMidSkidStartsANewMark) {
    Slide(0.08f);
    SceneObject* first = skid->CurrentMark();
    ASSERT_NE(first, nullptr);
    Vec3 left = first->GetTransform().Position();
    // A jump of 30 m within one frame, where rolling covers about 0.13 m. The holder keeps its
    // sideways speed, so the wheel is still slipping when it arrives.
    cart->GetTransform().SetPosition(cart->GetTransform().Position() + Vec3(0, 0, 30));
    Run(0.2f);
    ASSERT_TRUE(skid->IsSkidding());
    EXPECT_NE(skid->CurrentMark(), first);
    EXPECT_EQ(first->GetTransform().Position(), left)
        << "the old mark draws no line to the new place";
}

TEST_F(SkidMarksTest, ARoadSkidBringsTheRoadEffectAndOtherGroundOnlyTheMark) {
    std::string error;
    // The mark's own template stands in as the effect, so it has a trail too and Trails can count
    // it.
    skid->roadFX = {"SkidMark", LoadAsset<Template>("SkidMark", error)};
    Slide(0.08f);
    // One mark and one road effect.
    EXPECT_EQ(Trails(), 2);

    // The ground is the same but no longer tagged as road. The slip then goes to 0 so that the
    // next slide is a new skid.
    engine.FindWithTag("Road")->SetTag("Untagged");
    holder->targetSlip = 0;
    Run(1.0f);
    Slide(0.08f);
    // The two trails of the road skid are still there and only a mark has joined them. A second
    // effect would make it 4.
    EXPECT_EQ(Trails(), 3);
}

TEST_F(SkidMarksTest, KeepsAtMostMaxMarksAndTheOldestFadesAndGoes) {
    skid->maxMarks = 4;
    skid->fadeSeconds = 0.5f;
    // Ten skids of 0.3 s with pauses of 0.3 s, far more than the four marks allowed, so old ones
    // must make room again and again.
    for (int i = 0; i < 10; ++i) {
        holder->targetSlip = 0.1f;
        Run(0.3f);
        holder->targetSlip = 0;
        Run(0.3f);
        EXPECT_LE(skid->MarkCount(), 4);
    }
    // Counts objects in the scene, not the wheel's own list, so marks dropped from the list but
    // never destroyed would show. The lower bound of 3 shows that making room does not empty the
    // pool.
    EXPECT_LE(Trails(), 4);
    EXPECT_GE(Trails(), 3);
    // Idle with a full pool: the oldest fades out and goes.
    Run(1.2f);
    // The wait is longer than the fade of 0.5 s, so at least one mark has had time to vanish
    // without a new skid pushing it out.
    EXPECT_LE(skid->MarkCount(), 3);
}

}  // namespace
}  // namespace furrow
