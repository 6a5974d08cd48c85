/*
 * Registers the three drive tuning values under their member names; the class is plain data that
 * Vehicle reads every physics step.
 */
#include "packages/vehicle/vehicle_controller_2017.h"

#include "core/reflection.h"

namespace furrow::vehicle {

void VehicleController2017::Register() {
    RegisterType<VehicleController2017>("VehicleController2017")
        .Field("enginePower", &VehicleController2017::enginePower)
        .Field("maxSpeed", &VehicleController2017::maxSpeed)
        .Field("brakePower", &VehicleController2017::brakePower);
}

}  // namespace furrow::vehicle
