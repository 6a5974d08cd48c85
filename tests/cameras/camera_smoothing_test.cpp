// The camera's critically damped steps against values worked out by hand from the decay
// polynomial (x = 2Δt / T, e = 1 / (1 + x + 0.48 x² + 0.235 x³)).
#include <gtest/gtest.h>

#include "cameras/camera_smoothing.h"

namespace furrow::test {
namespace {

using CameraSmoothing::Damp;
using CameraSmoothing::DampAngle;

TEST(CameraSmoothing, FloatStepsMatchTheDecayPolynomial) {
    struct Case {
        const char* name;
        float from, goal, rate, time, dt;
        float out, rateAfter;
    };
    const Case cases[] = {
        {"from rest towards 10", 0, 10, 0, 0.3f, 0.02f, 0.0795709f, 7.780729f},
        {"second step keeps its rate", 0.0795709f, 10, 7.780729f, 0.3f, 0.02f, 0.2947231f,
         13.621441f},
        {"downwards", 10, 0, 0, 1, 0.1f, 9.827366f, -3.275789f},
        // A rate that would carry the value past its goal lands on it and stops.
        {"overshoot up is clamped", 0, 1, 100, 1, 0.1f, 1, 0},
        {"overshoot down is clamped", 1, 0, -100, 1, 0.1f, 0, 0},
        // A smoothing time of 0 is raised to 0.0001 s: all but there in one step.
        {"zero time", 0, 10, 0, 0, 0.02f, 9.9997347f, 5.291985f},
        {"already there", 3, 3, 0, 0.3f, 0.02f, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float rate = c.rate;
        EXPECT_NEAR(Damp(c.from, c.goal, rate, c.time, c.dt), c.out, 2e-4f);
        EXPECT_NEAR(rate, c.rateAfter, 2e-3f);
    }
}

TEST(CameraSmoothing, AnglesHeadForTheNearestEquivalentOfTheGoal) {
    struct Case {
        const char* name;
        float from, goal;
        float out, rateAfter;
    };
    const Case cases[] = {
        {"350 to 10 goes up through 360", 350, 10, 350.159142f, 15.561457f},
        {"10 to 350 goes down through 0", 10, 350, 9.840858f, -15.561457f},
        {"whole turns in the goal are dropped", 0, -630, 0.716138f, 70.026558f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float rate = 0;
        EXPECT_NEAR(DampAngle(c.from, c.goal, rate, 0.3f, 0.02f), c.out, 2e-3f);
        EXPECT_NEAR(rate, c.rateAfter, 5e-3f);
    }
    // Settling from 350 towards 10 ends on 370, never swinging back across 180.
    float a = 350, rate = 0;
    for (int i = 0; i < 300; ++i) {
        a = DampAngle(a, 10, rate, 0.3f, 0.02f);
        ASSERT_GE(a, 350 - 1e-3f);
    }
    EXPECT_NEAR(a, 370, 1e-3f);
}

TEST(CameraSmoothing, VectorOvershootIsTestedOnTheWholeVector) {
    // y's rate alone would push it past its (unchanged) goal, but the vector as a whole has not
    // reached its goal yet: nothing is clamped.
    Vec3 rate(0, 30, 0);
    Vec3 out = Damp(Vec3(), Vec3(10, 0, 0), rate, 0.3f, 0.02f);
    EXPECT_NEAR(out.x, 0.0795709f, 2e-4f);
    EXPECT_NEAR(out.y, 0.5251992f, 2e-4f);
    EXPECT_NEAR(rate.x, 7.780729f, 2e-3f);
    EXPECT_NEAR(rate.y, 22.758631f, 2e-3f);
    // Past the goal along the approach: lands on it, every rate cleared.
    rate = Vec3(100, 5, 0);
    out = Damp(Vec3(), Vec3(1, 0, 0), rate, 1, 0.1f);
    EXPECT_EQ(out, Vec3(1, 0, 0));
    EXPECT_EQ(rate, Vec3());
}

}  // namespace
}  // namespace furrow::test
