// The garage's upgrade steps driven on the real physics: every tractor as the level spawns it
// (its upgrade loader reading the stored steps), on the flat test track.
#include <cstdio>

#include "core/engine.h"
#include "core/scene_file.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/vehicle.h"
#include "packages/vehicle/vehicle_controller_2017.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

class UpgradeDrive : public ShellTest {
protected:
    // A fresh tractor `i` on the track with its upgrade steps stored as given.
    vehicle::Vehicle* Spawn(int i, int engine, int speed, int brake) {
        Engine& e = E();
        for (SceneObject* old : e.FindAllWithTag("Player")) e.DestroyNow(old);
        e.Store().SetInt("TruckID", i);
        e.Store().SetInt("Engine" + std::to_string(i), engine);
        e.Store().SetInt("Speed" + std::to_string(i), speed);
        e.Store().SetInt("Brake" + std::to_string(i), brake);
        vehicle::InputManager::Instance().SetScriptedInput(0, 0, 0, 0);
        std::string error;
        auto t = LoadAsset<Template>("PlayerTractor" + std::to_string(i), error);
        EXPECT_TRUE(t) << error;
        SceneObject* o = t ? e.Instantiate(*t, Vec3(0, 0, -190), Quat::Identity()) : nullptr;
        Seconds(1);  // the loader runs and the tractor settles on its springs
        return o ? o->GetComponent<vehicle::Vehicle>() : nullptr;
    }
    void Drive(float throttle, float brake) {
        vehicle::InputManager::Instance().SetScriptedInput(throttle, 0, brake, 0);
    }
    // Seconds of full throttle from standstill to `kmh`.
    float TimeTo(vehicle::Vehicle& v, float kmh) {
        Drive(1, 0);
        int frames = 0;
        for (; frames < 20 * 60 && v.Speed() < kmh; ++frames) Frames(1);
        return frames / 60.0f;
    }
    // Metres to a stop under full brake from `kmh`.
    float StopDistance(vehicle::Vehicle& v, float kmh) {
        TimeTo(v, kmh);
        const Vec3 from = v.GetTransform().Position();
        Drive(0, 1);
        for (int i = 0; i < 20 * 60 && v.Speed() > 0.3f; ++i) Frames(1);
        return Distance(v.GetTransform().Position(), from);
    }
};

// More engine power pulls away harder, a higher top-speed step goes faster, better brakes stop
// shorter: each step of each table against the one below it, for every tractor.
TEST_F(UpgradeDrive, EveryStepChangesHowTheTractorDrives) {
    Start("TestTrack");
    Frames(2);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("tractor " + std::to_string(i));
        float lastTime = 1e9f, lastTop = 0, lastStop = 1e9f;
        for (int step = 0; step < 3; ++step) {
            vehicle::Vehicle* v = Spawn(i, step, 0, 0);
            ASSERT_TRUE(v);
            const float power = v->GetComponent<vehicle::VehicleController2017>()->enginePower;
            const float time = TimeTo(*v, 25);
            v = Spawn(i, 0, step, 0);
            Drive(1, 0);
            Seconds(18);
            const float top = v->Speed();
            std::printf(
                "tractor %d engine/speed step %d: %.0f N·m, 0-25 km/h %.2f s, top %.1f km/h\n", i,
                step, power, time, top);
            EXPECT_LT(time, lastTime * 0.97f) << "engine step " << step;
            EXPECT_GT(top, lastTop + 2) << "speed step " << step;
            lastTime = time;
            lastTop = top;
        }
        for (int step = 0; step < 2; ++step) {
            vehicle::Vehicle* v = Spawn(i, 0, 0, step);
            ASSERT_TRUE(v);
            const float brake = v->GetComponent<vehicle::VehicleController2017>()->brakePower;
            const float stop = StopDistance(*v, 25);
            std::printf("tractor %d brake step %d: %.0f N·m, 25-0 km/h in %.2f m\n", i, step, brake,
                        stop);
            EXPECT_LT(stop, lastStop * 0.95f) << "brake step " << step;
            lastStop = stop;
        }
    }
}

}  // namespace
}  // namespace furrow::test
