// The steering wheel in every cab against the road wheels, on real Bullet.
#include "packages/vehicle/steering_wheel.h"

#include <cmath>

#include "tests/packages/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

class SteeringWheelTest : public VehicleTest {};

// Swinging to the right, back through straight ahead and to the left: at every frame the cab's
// wheel stands at the ratio times the road wheels' angle, and its top goes the way they steer.
TEST_F(SteeringWheelTest, TurnsWithTheRoadWheelsInEveryCab) {
    Ground();
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Tractor" + std::to_string(i);
        SCOPED_TRACE(name);
        SceneObject* tractor = Spawn(name);
        ASSERT_TRUE(tractor);
        auto* v = tractor->GetComponent<vehicle::Vehicle>();
        auto* wheel = tractor->GetComponentInChildren<vehicle::SteeringWheel>();
        ASSERT_TRUE(v && wheel);
        const Transform& t = wheel->GetTransform();
        const Quat rest = t.LocalRotation();
        const Transform* knob = t.Find("Knob");
        ASSERT_TRUE(knob);
        Run(0.5f);
        int seen = 0;
        for (float steer : {1.0f, -1.0f}) {
            Drive(0, steer, 0);
            for (int f = 0; f < 30; ++f) {
                engine.RunFrame(1 / 60.f);
                const float road = v->SteerAngle();
                for (auto& w : v->Wheels()) {
                    if (w->steerAngle != 0) {
                        EXPECT_FLOAT_EQ(w->steerAngle, road) << w->Object().Name();
                        ++seen;
                    }
                }
                // The turn about the column, read back from the pose the wheel now has.
                const Vec3 spoke = (rest.Inverse() * t.LocalRotation()) * Vec3::Right();
                // Clockwise as the driver sees it.
                const float shown = std::atan2(-spoke.y, spoke.x) * kRad2Deg;
                EXPECT_NEAR(std::remainder(shown - wheel->steeringRatio * road, 360.0f), 0, 0.5f);
                EXPECT_FLOAT_EQ(wheel->angle, wheel->steeringRatio * road);
                // Within half a turn the knob at the top swings to the side the road wheels
                // steer to.
                const float side =
                    tractor->GetTransform().InverseTransformPoint(knob->Position()).x -
                    tractor->GetTransform().InverseTransformPoint(t.Position()).x;
                if (std::fabs(wheel->angle) > 10 && std::fabs(wheel->angle) < 170) {
                    EXPECT_GT(side * road, 0);
                }
            }
            EXPECT_GT(std::fabs(v->SteerAngle()), 20);
        }
        EXPECT_GT(seen, 0);
        engine.DestroyNow(tractor);
    }
}

}  // namespace
}  // namespace furrow::test
