// Wheels on a 1500 kg test vehicle, and a hitched trailer.
#include <algorithm>
#include <cmath>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

// Drives the fixture's vehicle through real engine frames and judges it by what its wheels, body
// and hitch report. Each test lays ground, drops the vehicle slightly above its resting height and
// runs some frames so the springs settle before it measures. Torque, brake and steer values are
// set on the wheels and stay in force until set again, so later phases of a test start from what
// earlier ones left. The helpers step the engine themselves or read the body's velocity.
class PhysicsVehicle : public PhysicsTest {
protected:
    // Drives with the given inputs for `seconds`, returning the largest |sideways slip| seen on
    // the chosen wheels (grounded frames only).
    float DriveAndWatchSlip(TestVehicle& v, float seconds, std::initializer_list<int> watched) {
        float most = 0;
        // Cuts off a part frame: 4.0 s gives 240 steps. The result stays 0 if no watched wheel
        // touches the ground in that time.
        int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            engine.RunFrame(1 / 60.f);
            for (int w : watched) {
                WheelHit hit;
                if (v.wheels[w]->GetGroundHit(hit))
                    most = std::max(most, std::fabs(hit.sidewaysSlip));
            }
        }
        return most;
    }
    float Speed(const TestVehicle& v) { return v.body->Velocity().Length(); }
};

TEST_F(PhysicsVehicle, ParkedOnFlatGroundStaysPut) {
    Ground(0);
    TestVehicle v = Vehicle({0, 0.25f, 0});
    Run(1.0f);  // settles on its springs
    for (auto* w : v.wheels) ASSERT_TRUE(w->IsGrounded());
    Vec3 start = v.root->GetTransform().Position();
    // The range 0.13 to 0.23 leaves out the 0.25 m starting height, so the vehicle must have sunk
    // onto its springs.
    EXPECT_NEAR(start.y, 0.18f, 0.05f);
    Run(10.0f);
    EXPECT_LT(Distance(v.root->GetTransform().Position(), start), 0.01f);
    WheelHit hit;
    ASSERT_TRUE(v.wheels[0]->GetGroundHit(hit));
    // The mounts lie symmetrically about the origin, so each wheel bears a quarter of the weight:
    // 1500 × 9.81 / 4 ≈ 3679 N, give or take 15%.
    EXPECT_NEAR(hit.force, 1500 * 9.81f / 4, 1500 * 9.81f / 4 * 0.15f);
    EXPECT_EQ(hit.collider.Get(), engine.FindByName("Ground")->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
}

TEST_F(PhysicsVehicle, BrakedOnATenDegreeSlopeHoldsAndUnbrakedRolls) {
    const Quat slope = Quat::Euler(-10, 0, 0);  // rises towards +z
    // The fixture turns the box's offset along with the box, so the sloping top face still passes
    // through the world origin.
    Ground(0, {400, 1, 400}, slope);
    struct Case {
        const char* name;
        float brake;
        bool holds;
    };
    for (Case c : {Case{"braked", 3000, true}, Case{"free", 0, false}}) {
        SCOPED_TRACE(c.name);
        // Turning the offset by the slope puts the vehicle 0.25 m off the surface along its
        // normal, with all four wheels equally far from it.
        TestVehicle v = Vehicle(slope * Vec3(0, 0.25f, 0), slope, c.name);
        v.Brake(c.brake);
        Run(1.0f);
        Vec3 start = v.root->GetTransform().Position();
        Run(10.0f);
        float moved = Distance(v.root->GetTransform().Position(), start);
        if (c.holds)
            EXPECT_LT(moved, 0.05f);
        else
            EXPECT_GT(moved, 1.0f);
        // Both cases start at the same spot, so the first vehicle has to be gone before the second
        // is built.
        engine.DestroyNow(v.root);
    }
}

TEST_F(PhysicsVehicle, StraightDrivingBarelySlipsAndHardCorneringDoes) {
    Ground(0);
    TestVehicle v = Vehicle({0, 0.25f, 0});
    Run(0.5f);
    // Only the rear wheels drive: 1200 / 0.4 m on two wheels pushes with about 6000 N, or 4 m/s²
    // on 1500 kg. Four seconds of that come to about 16 m/s before losses, well over the 10 asked
    // for below.
    v.Motor(1200);
    float straight = DriveAndWatchSlip(v, 4.0f, {0, 1, 2, 3});
    EXPECT_LT(straight, 0.01f);
    EXPECT_GT(Speed(v), 10.0f);
    // Going forward along +z, wheels rolling forward.
    EXPECT_GT(v.body->Velocity().z, 10.0f);
    EXPECT_GT(v.wheels[0]->Rpm(), 0.0f);
    // A free front wheel rolls with the ground, short only by its rolling resistance.
    EXPECT_NEAR(v.wheels[0]->AngularVelocity() * 0.4f, v.body->Velocity().z,
                0.02f * v.body->Velocity().z);

    v.Motor(0);
    v.Steer(25);
    // The motor is off, so the slip comes from turning at the speed already gained; only the
    // steered front wheels are watched.
    float cornering = DriveAndWatchSlip(v, 1.0f, {0, 1});
    EXPECT_GT(cornering, 0.07f);
    // Positive steer turns right (towards +x); it stays on its wheels.
    EXPECT_GT(v.body->Velocity().x, 1.0f);
    // An up vector with y above 0.9 means a lean of less than about 26°.
    EXPECT_GT(v.root->GetTransform().Up().y, 0.9f);
}

TEST_F(PhysicsVehicle, WheelPoseFollowsSuspensionSteerAndSpin) {
    Ground(0);
    TestVehicle v = Vehicle({0, 0.25f, 0});
    Run(1.0f);
    Vec3 pos;
    Quat rot;
    v.wheels[0]->GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, 0.4f, 0.02f);  // the wheel's centre, a radius above the ground
    EXPECT_NEAR(pos.x, -0.8f, 1e-3f);
    v.Steer(30);
    v.Motor(300);
    Run(0.3f);
    v.wheels[0]->GetWorldPose(pos, rot);
    // Spin turns the wheel about this axis and so leaves it unchanged, which lets the steer angle
    // be read from it alone. It is measured against the vehicle's own right, since the body may
    // have turned by now.
    Vec3 axle = rot * Vec3::Right();
    // Steered 30° right about the vertical; spinning keeps the axle horizontal.
    EXPECT_NEAR(
        SignedAngle(v.root->GetTransform().Right(), ProjectOnPlane(axle, Vec3::Up()), Vec3::Up()),
        30, 1.0f);
    EXPECT_NEAR(axle.y, 0, 0.05f);
}

TEST_F(PhysicsVehicle, HitchedTrailerFollowsATurnAndReverseWithoutSeparating) {
    Ground(0);
    TestVehicle tractor = Vehicle({0, 0.25f, 0}, Quat::Identity(), "Tractor");
    // The hitch points meet from the start: -4.3 + 2.0 is the tractor's -2.3. Chassis and bed end
    // 0.6 m apart, at -2.0 and -2.6, which leaves room to turn.
    SceneObject* trailer = Object("Trailer", {0, 0.25f, -4.3f});
    RigidBody* trailerBody = trailer->AddComponent<RigidBody>();
    trailerBody->mass = 1000;
    SceneObject* bed = Object("Bed", {}, &trailer->GetTransform());
    bed->GetTransform().SetLocalPosition({0, 0.6f, 0});
    bed->AddComponent<BoxCollider>()->size = {1.8f, 0.6f, 3.4f};
    // One axle behind the middle of the bed, so the hitch has to hold up the front.
    for (float x : {-0.8f, 0.8f}) {
        SceneObject* w = Object("TrailerWheel", {}, &trailer->GetTransform());
        w->GetTransform().SetLocalPosition({x, 0.3f, -1.0f});
        WheelCollider* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.4f;
        wc->suspensionSpring = 50000;
        wc->suspensionDamper = 5000;
    }
    HitchJoint* hitch = tractor.root->AddComponent<HitchJoint>();
    hitch->anchor = {0, 0.3f, -2.3f};
    hitch->connectedBody = Ref<RigidBody>(trailerBody);
    hitch->connectedAnchor = {0, 0.3f, 2.0f};
    Run(1.0f);
    ASSERT_TRUE(hitch->IsActive());

    float worst = 0;
    // Every driving phase below steps through this, so the widest gap between the hitch points is
    // kept over the whole trip; the settling second above is not counted.
    auto frame = [&] {
        engine.RunFrame(1 / 60.f);
        worst = std::max(worst, Distance(hitch->WorldAnchor(), hitch->ConnectedWorldAnchor()));
    };
    tractor.Motor(1500);
    for (int i = 0; i < 180; ++i) frame();
    tractor.Motor(600);
    tractor.Steer(20);
    // Caps the turn at 1200 frames, 20 s, so a tractor that never comes round fails the assertion
    // below instead of looping forever.
    int guard = 0;
    while (Heading(tractor.root->GetTransform()) < 90 && guard++ < 60 * 20) frame();
    ASSERT_GE(Heading(tractor.root->GetTransform()), 90);
    tractor.Steer(0);
    for (int i = 0; i < 120; ++i) frame();
    // The trailer came round behind the tractor.
    EXPECT_GT(Heading(trailer->GetTransform()), 60);
    tractor.Motor(0);
    tractor.Brake(4000);
    for (int i = 0; i < 150; ++i) frame();
    // The brake torque would otherwise still act on the wheels and work against the reverse drive.
    tractor.Brake(0);
    tractor.Motor(-800);
    Vec3 before = trailer->GetTransform().Position();
    for (int i = 0; i < 180; ++i) frame();
    Vec3 back = trailer->GetTransform().Position() - before;
    // Pushed backwards: the trailer moves against its own forward direction.
    EXPECT_LT(Dot(back, trailer->GetTransform().Forward()), -1.0f);
    EXPECT_LT(worst, 0.05f);

    hitch->Break();
    EXPECT_FALSE(hitch->IsActive());
    // The joint must be inactive at once, but its component is only expected to be gone after
    // these six frames.
    Run(0.1f);
    EXPECT_EQ(tractor.root->GetComponent<HitchJoint>(), nullptr);
}

}  // namespace
}  // namespace furrow::test
