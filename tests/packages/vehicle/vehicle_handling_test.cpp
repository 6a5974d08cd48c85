// The five tractors' handling measured on real Bullet: engine braking, brakes, pull-away,
// steering rate and turning circle, each against what a player at the wheel expects.
#include <algorithm>
#include <cstdio>

#include "tests/packages/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

struct Handling {
    float coastMetres = 0;   // throttle released at 20 km/h until stopped
    float brakeMetres = 0;   // full brake at 20 km/h until stopped
    float toTenSeconds = 0;  // full throttle from standstill to 10 km/h
    float lockSeconds = 0;   // steer input to full lock at parking speed
    float turnRadius = 0;    // full lock at walking pace, metres
    float topSpeed = 0;      // km/h after 25 s of full throttle
    float tapMetres = 0;     // a quarter-second tap of full throttle from standstill
};

class VehicleHandling : public VehicleTest {
protected:
    vehicle::Vehicle* Fresh(const std::string& name) {
        if (current_) engine.DestroyNow(current_);
        Inputs().ClearScriptedInput();
        current_ = Spawn(name);
        auto* v = current_ ? current_->GetComponent<vehicle::Vehicle>() : nullptr;
        Run(1);  // settles on its springs
        return v;
    }
    // Full throttle until `kmh`, then returns the place where that was reached.
    Vec3 SpeedUp(vehicle::Vehicle& v, float kmh) {
        Drive(1, 0, 0);
        for (int i = 0; i < 30 * 60 && v.Speed() < kmh; ++i) engine.RunFrame(1 / 60.f);
        return v.GetTransform().Position();
    }
    float StopDistance(vehicle::Vehicle& v, float brake) {
        const Vec3 from = SpeedUp(v, 20);
        Drive(0, 0, brake);
        for (int i = 0; i < 30 * 60 && v.Speed() > 0.3f; ++i) engine.RunFrame(1 / 60.f);
        return Distance(v.GetTransform().Position(), from);
    }

    Handling Measure(const std::string& name) {
        Handling h;
        vehicle::Vehicle* v = Fresh(name);
        if (!v) return h;
        h.coastMetres = StopDistance(*v, 0);
        v = Fresh(name);
        h.brakeMetres = StopDistance(*v, 1);

        v = Fresh(name);
        Drive(1, 0, 0);
        int frames = 0;
        for (; frames < 10 * 60 && v->Speed() < 10; ++frames) engine.RunFrame(1 / 60.f);
        h.toTenSeconds = static_cast<float>(frames) / 60;

        // Parking speed: creeping at about 5 km/h.
        v = Fresh(name);
        SpeedUp(*v, 5);
        // The player's way: W and D held on the keyboard, which swing the steering smoothly.
        Inputs().ClearScriptedInput();
        engine.InputData().QueueKey(Key::D, true);
        std::vector<float> angles;
        for (int i = 0; i < 90; ++i) {
            engine.InputData().QueueKey(Key::W, v->Speed() < 5);
            engine.RunFrame(1 / 60.f);
            angles.push_back(v->SteerAngle());
        }
        engine.InputData().QueueKey(Key::D, false);
        engine.InputData().QueueKey(Key::W, false);
        // Full lock: within a degree of where the wheels settle.
        frames = 0;
        while (frames < 90 && angles[frames] < angles.back() - 1) ++frames;
        h.lockSeconds = static_cast<float>(frames + 1) / 60;
        EXPECT_GT(angles.back(), 20);

        // Turning circle: the rear axle's path at full lock and walking pace, from the spread
        // of the positions over a full turn.
        Drive(0.25f, 1, 0);
        Run(2);
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (int i = 0; i < 20 * 60; ++i) {
            engine.RunFrame(1 / 60.f);
            // The speed governs itself to a crawl so the tyres do not scrub.
            Drive(v->Speed() < 5 ? 0.5f : 0, 1, 0);
            Vec3 p = v->GetTransform().Position();
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
        h.turnRadius = ((maxX - minX) + (maxZ - minZ)) / 4;

        v = Fresh(name);
        const Vec3 rest = v->GetTransform().Position();
        Drive(1, 0, 0);
        Run(0.25f);
        Drive(0, 0, 0);
        Run(3);
        h.tapMetres = Distance(v->GetTransform().Position(), rest);

        v = Fresh(name);
        Drive(1, 0, 0);
        Run(25);
        h.topSpeed = v->Speed();
        engine.DestroyNow(current_);
        current_ = nullptr;
        return h;
    }

    SceneObject* current_ = nullptr;
};

TEST_F(VehicleHandling, EveryTractorStopsPullsAwayAndTurnsLikeATractor) {
    Ground({}, {2000, 1, 2000});
    std::vector<Handling> all;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Tractor" + std::to_string(i);
        SCOPED_TRACE(name);
        Handling h = Measure(name);
        std::printf(
            "%s: coast %.1f m, brake %.1f m, 0-10 %.2f s, lock %.2f s, radius %.1f m, "
            "top %.1f km/h, tap %.2f m\n",
            name.c_str(), h.coastMetres, h.brakeMetres, h.toTenSeconds, h.lockSeconds, h.turnRadius,
            h.topSpeed, h.tapMetres);
        EXPECT_LT(h.coastMetres, 12.5f);
        EXPECT_GT(h.coastMetres, 4);  // it still rolls: a released pedal is not a brake
        EXPECT_LT(h.brakeMetres, 5.5f);
        EXPECT_LT(h.toTenSeconds, 2);
        EXPECT_LT(h.lockSeconds, 0.4f);
        EXPECT_LT(h.turnRadius, 9);
        // A tap nudges it on a little and it stops: no dead pedal, no long roll.
        EXPECT_GT(h.tapMetres, 0.1f);
        EXPECT_LT(h.tapMetres, 1.5f);
        all.push_back(h);
    }
    ASSERT_EQ(all.size(), 5u);
    // The smallest tractor (the orange one) turns tightest, on about 5-6 m.
    EXPECT_GT(all[3].turnRadius, 4.5f);
    EXPECT_LT(all[3].turnRadius, 6.5f);
    for (int i = 0; i < 5; ++i)
        if (i != 3) {
            EXPECT_GT(all[i].turnRadius, all[3].turnRadius) << i;
        }
    // Top speeds rise with size: 3 < 0 < 1 < 2 < 4.
    const int order[] = {3, 0, 1, 2, 4};
    for (int k = 1; k < 5; ++k)
        EXPECT_GT(all[order[k]].topSpeed, all[order[k - 1]].topSpeed + 2) << order[k];
}

}  // namespace
}  // namespace furrow::test
