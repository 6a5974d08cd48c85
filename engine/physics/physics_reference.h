// BareBulletLevel: a level-sized world built and stepped with Bullet alone, no components: the
// yardstick benchmarks hold the component path against. Same content as the benchmark level
// (height field, 200 static boxes, 10 trigger volumes, a 1500 kg four-wheel vehicle driving a
// circle with a 1000 kg trailer on a 6-dof hitch), the wheels as plain ray casts with a
// spring-damper impulse per substep, and one pass over the contact manifolds per step.
// With `raycastVehicles` both bodies ride on Bullet's own btRaycastVehicle instead (the same
// mounts, wheel radius, spring, damper and travel), the tractor driven by its rear wheels and
// steered by its front ones as the engine's benchmark vehicle is: what a developer would use in
// place of our wheels.
#pragma once
#include <memory>

#include "core/math.h"

namespace furrow {

class BareBulletLevel {
public:
    struct Options {
        int terrainResolution = 513;
        float terrainSize = 512;  // metres across
        int obstacles = 200;
        int triggers = 10;
        bool raycastVehicles = false;
        float cruiseSpeed = 5;    // m/s the rear wheels hold (raycast vehicles)
        float steerDegrees = 15;  // front wheels, positive to the right (raycast vehicles)
    };
    explicit BareBulletLevel(Options options);
    ~BareBulletLevel();
    BareBulletLevel(const BareBulletLevel&) = delete;
    BareBulletLevel& operator=(const BareBulletLevel&) = delete;

    // One fixed step: four substeps, wheels in each.
    void Step(float seconds);
    Vec3 VehiclePosition() const;
    // Drive force at each rear wheel to bring a forward speed to the cruise speed within a tenth
    // of a second, at most the weight (both sides of the vehicle benchmark drive with it, so
    // they drive the same path).
    static float CruiseForce(float forwardSpeed, float cruiseSpeed, float mass);
    // Metres the tractor has moved, summed step by step.
    float Travelled() const;
    // Manifold points seen by the last step (so the scan cannot be optimised away).
    int ContactCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace furrow
