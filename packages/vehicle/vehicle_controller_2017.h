// VehicleController2017: the tuning a vehicle's drive reads — engine power, top speed (km/h) and
// brake power. The garage's upgrade loader writes them before the first drive frame.
#pragma once
#include "core/script.h"

namespace furrow::vehicle {

class VehicleController2017 : public Script {
public:
    float enginePower = 1200.0f;  // peak drive torque at the wheels, N·m
    float maxSpeed = 38.0f;       // km/h
    float brakePower = 3000.0f;   // brake torque per wheel, N·m

    static void Register();
};

}  // namespace furrow::vehicle
