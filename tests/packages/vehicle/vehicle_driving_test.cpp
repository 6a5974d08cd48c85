// The content's tractors on real Bullet: parking, top speed, gears, tyre slip.
#include <algorithm>

#include "tests/packages/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

// The tests set the controls with Drive, whose values hold until changed, and let frames pass.
// Speed is in km/h, while the body's velocity is in m/s.
class VehicleDriving : public VehicleTest {
protected:
    // Returns null when nothing was spawned, so callers assert before using it. The vehicle
    // belongs to the spawned object and is gone once that is destroyed.
    vehicle::Vehicle* Tractor(const std::string& name = "Tractor0", Vec3 at = {},
                              Quat rotation = Quat::Identity()) {
        SceneObject* o = Spawn(name, at, rotation);
        return o ? o->GetComponent<vehicle::Vehicle>() : nullptr;
    }
    // The largest slip to either side, taken without its sign. Wheels without a ground hit are
    // passed over, so a tractor with all its wheels in the air gives 0.
    float MostSideSlip(vehicle::Vehicle& v) {
        float most = 0;
        for (auto& w : v.Wheels()) {
            WheelHit hit;
            if (w.Get() && w->GetGroundHit(hit)) most = std::max(most, std::fabs(hit.sidewaysSlip));
        }
        return most;
    }
};

TEST_F(VehicleDriving, ParkedOnFlatGroundStaysWithinACentimetre) {
    Ground();
    vehicle::Vehicle* v = Tractor();
    ASSERT_TRUE(v);
    Run(1.5f);  // settles on its springs
    ASSERT_TRUE(v->IsGrounded());
    for (auto& w : v->Wheels()) EXPECT_TRUE(w->IsGrounded()) << w->Object().Name();
    // Measured after settling; the drop onto the springs would otherwise count as movement.
    Vec3 start = v->GetTransform().Position();
    Run(10);
    EXPECT_LT(Distance(v->GetTransform().Position(), start), 0.01f);
    EXPECT_NEAR(v->Speed(), 0, 0.1f);
    // It rests on its wheels, not on its body.
    EXPECT_GT(v->GetTransform().Position().y, -0.15f);
}

TEST_F(VehicleDriving, HoldsOnATenDegreeSlopeWithTheHandbrakeOrNoInput) {
    const Quat slope = Quat::Euler(-10, 0, 0);  // rises towards +z
    Ground(slope);
    struct Case {
        const char* name;
        float handbrake;
    };
    for (Case c : {Case{"handbrake", 1}, Case{"parked", 0}}) {
        SCOPED_TRACE(c.name);
        // Position and rotation are both turned by the slope, so the tractor starts 0.2 above the
        // surface, measured square to it, and stands parallel to the ground.
        vehicle::Vehicle* v = Tractor("Tractor1", slope * Vec3(0, 0.2f, 0), slope);
        ASSERT_TRUE(v);
        Drive(0, 0, 0, c.handbrake);
        Run(1.5f);
        Vec3 start = v->GetTransform().Position();
        Run(10);
        EXPECT_LT(Distance(v->GetTransform().Position(), start), 0.05f);
        engine.DestroyNow(&v->Object());
    }
}

TEST_F(VehicleDriving, FullThrottleReachesAndHoldsTheControllersTopSpeed) {
    Ground();
    struct Case {
        const char* tractor;
        float maxSpeed;
    };
    for (Case c : {Case{"Tractor3", 24}, Case{"Tractor4", 45}}) {
        SCOPED_TRACE(c.tractor);
        vehicle::Vehicle* v = Tractor(c.tractor);
        ASSERT_TRUE(v);
        Run(0.5f);  // the upgrade loader has written its table values by now
        v->GetComponent<vehicle::VehicleController2017>()->maxSpeed = c.maxSpeed;
        Drive(1, 0, 0);
        Run(20);
        // Both start beyond any real speed, so the first frame sets them. Checking the lowest and
        // the highest of 300 frames shows that the speed is held, not just passed: for 24 km/h
        // both must lie between 22.8 and 25.2.
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 5 * 60; ++i) {
            engine.RunFrame(1 / 60.f);
            lo = std::min(lo, v->Speed());
            hi = std::max(hi, v->Speed());
        }
        EXPECT_NEAR(lo, c.maxSpeed, c.maxSpeed * 0.05f);
        EXPECT_NEAR(hi, c.maxSpeed, c.maxSpeed * 0.05f);
        EXPECT_EQ(v->Direction(), 1);
        // km/h along the tractor's forward axis.
        EXPECT_NEAR(v->Body()->Velocity().z * 3.6f, v->Speed(), 0.2f);
        // Scripted input outlives the tractor; left in place, full throttle would act on the next
        // one while it settles.
        Inputs().ClearScriptedInput();
        engine.DestroyNow(&v->Object());
    }
}

TEST_F(VehicleDriving, BrakePedalStopsThenReversesAndThrottleReturnsToForward) {
    Ground();
    vehicle::Vehicle* v = Tractor();
    ASSERT_TRUE(v);
    Run(1);
    Drive(1, 0, 0);
    Run(4);
    ASSERT_GT(v->Speed(), 10);
    // Braking while moving forward slows down in the forward gear.
    Drive(0, 0, 1);
    float last = v->Speed();
    for (int i = 0; i < 30; ++i) engine.RunFrame(1 / 60.f);
    EXPECT_LT(v->Speed(), last);
    // Half a second of braking must not be enough to stop, or the check for the forward gear would
    // prove nothing.
    EXPECT_GT(v->Speed(), 1.5f);
    EXPECT_EQ(v->Direction(), 1);
    // Held on: stops, then backs up.
    Run(6);
    EXPECT_EQ(v->Direction(), -1);
    EXPECT_EQ(v->gear, vehicle::Gear::Reverse);
    EXPECT_LT(v->Speed(), -3);
    // 3 km/h is about 0.83 m/s, so this makes nearly the same check on the body itself,
    // independent of the vehicle's own figure.
    EXPECT_LT(v->Body()->Velocity().z, -0.8f);
    // The reverse top speed is a fraction of the forward one.
    EXPECT_GT(v->Speed(), -38 * v->reverseSpeedRatio * 1.05f);
    // Throttle in reverse brakes first, then drives forward again.
    Drive(1, 0, 0);
    // After 0.2 s the tractor is still braking its backward roll, so the gear must not have
    // changed yet.
    Run(0.2f);
    EXPECT_EQ(v->Direction(), -1);
    Run(5);
    EXPECT_EQ(v->Direction(), 1);
    EXPECT_GT(v->Speed(), 3);
}

TEST_F(VehicleDriving, StraightDrivingBarelySlipsAndAHardTurnDoes) {
    Ground();
    vehicle::Vehicle* v = Tractor("Tractor2");
    ASSERT_TRUE(v);
    Run(1);
    Drive(1, 0, 0);
    float straight = 0;
    for (int i = 0; i < 6 * 60; ++i) {
        engine.RunFrame(1 / 60.f);
        straight = std::max(straight, MostSideSlip(*v));
    }
    EXPECT_LT(straight, 0.01f);
    ASSERT_GT(v->Speed(), 25);
    EXPECT_NEAR(v->GetTransform().Position().x, 0, 0.05f);

    Drive(0.5f, 1, 0);
    float turning = 0;
    for (int i = 0; i < 90; ++i) {
        engine.RunFrame(1 / 60.f);
        turning = std::max(turning, MostSideSlip(*v));
    }
    EXPECT_GT(turning, 0.07f);
    EXPECT_GT(v->Body()->Velocity().x, 1);  // right is +x
    // 0.9 allows a lean of about 26 degrees: the tractor may roll in the turn but not tip over.
    EXPECT_GT(v->GetTransform().Up().y, 0.9f);
    // At speed the steering lock is less than at rest.
    EXPECT_LT(v->SteerAngle(), v->maxSteerAngle - 5);
    EXPECT_GT(v->SteerAngle(), v->highSpeedSteerAngle - 0.5f);
}

TEST_F(VehicleDriving, WheelMeshesFollowTheWheelPoses) {
    Ground();
    vehicle::Vehicle* v = Tractor();
    ASSERT_TRUE(v);
    Drive(1, 0.6f, 0);
    Run(2);
    for (auto& w : v->Wheels()) {
        Vec3 p;
        Quat q;
        w->GetWorldPose(p, q);
        const Transform& mesh = *w->GetTransform().GetChild(0);
        EXPECT_LT(Distance(mesh.Position(), p), 1e-3f) << w->Object().Name();
        EXPECT_LT(Angle(mesh.Rotation(), q), 0.5f) << w->Object().Name();
    }
}

TEST_F(VehicleDriving, TeleportPlacesTheBodyAtRest) {
    Ground();
    vehicle::Vehicle* v = Tractor();
    ASSERT_TRUE(v);
    Drive(1, 0, 0);
    Run(3);
    ASSERT_GT(v->Speed(), 5);
    // Without this the throttle would go on driving the tractor away from the spot it is put on.
    Inputs().ClearScriptedInput();
    float heading = 90;
    vehicle::Teleport(v->Object(), {20, 0.1f, -30}, &heading);
    engine.RunFrame(1 / 60.f);
    EXPECT_LT(Distance(v->GetTransform().Position(), {20, 0.1f, -30}), 0.1f);
    EXPECT_LT(v->Body()->Velocity().Length(), 0.5f);
    EXPECT_NEAR(Heading(v->GetTransform()), 90, 0.5f);
    // Speed kept from before the teleport would show up within these two seconds; 0.3 leaves room
    // for settling on the springs.
    Run(2);
    EXPECT_LT(Distance(v->GetTransform().Position(), {20, 0.1f, -30}), 0.3f);
}

}  // namespace
}  // namespace furrow::test
