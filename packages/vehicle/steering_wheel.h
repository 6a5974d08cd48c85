// SteeringWheel: the wheel in a cab, turned with the road wheels.
//
// Put it on the wheel's object (its column's axis is the object's local z, the driver behind
// it). Every frame it turns the object about that axis by `steeringRatio` × the steer angle of
// the Vehicle above it, clockwise as the driver sees it when the wheels steer right; the pose it
// was authored in is the straight-ahead one. Without a Vehicle above it stays as authored.
#pragma once
#include "core/math.h"
#include "core/script.h"

namespace furrow::vehicle {

class Vehicle;

class SteeringWheel : public Script {
public:
    // Degrees of the wheel in the cab per degree of the road wheels: under half a turn at full
    // lock, so the wheel reads as turned from any view.
    float steeringRatio = 5;

    // Read-out: the wheel's turn from straight ahead, degrees, positive to the right.
    float angle = 0;

    void OnCreate() override;
    void OnFrame() override;

    static void Register();

private:
    Ref<Vehicle> vehicle_;
    Quat rest_;
};

}  // namespace furrow::vehicle
