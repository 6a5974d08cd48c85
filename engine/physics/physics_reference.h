// BareBulletLevel: a level-sized world built and stepped with Bullet alone, no components: the
// yardstick benchmarks hold the component path against. Same content as the benchmark level
// (height field, 200 static boxes, 10 trigger volumes, a 1500 kg four-wheel vehicle driving a
// circle with a 1000 kg trailer on a 6-dof hitch), the wheels as plain ray casts with a
// spring-damper impulse per substep, and one pass over the contact manifolds per step.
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
    };
    explicit BareBulletLevel(Options options);
    ~BareBulletLevel();
    BareBulletLevel(const BareBulletLevel&) = delete;
    BareBulletLevel& operator=(const BareBulletLevel&) = delete;

    // One fixed step: four substeps, wheels in each.
    void Step(float seconds);
    Vec3 VehiclePosition() const;
    // Manifold points seen by the last step (so the scan cannot be optimised away).
    int ContactCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace furrow
