#include "packages/vehicle/steering_wheel.h"

#include "core/reflection.h"
#include "core/scene_object.h"
#include "packages/vehicle/vehicle.h"

namespace furrow::vehicle {

void SteeringWheel::OnCreate() {
    rest_ = GetTransform().LocalRotation();
    vehicle_ = Ref<Vehicle>(Object().GetComponentInParent<Vehicle>());
}

void SteeringWheel::OnFrame() {
    const Vehicle* v = vehicle_.Get();
    if (!v) return;
    angle = v->SteerAngle() * steeringRatio;
    // A positive roll about the column turns its top to the left, as the driver sees it.
    GetTransform().SetLocalRotation(rest_ * Quat::Euler(0, 0, -angle));
}

void SteeringWheel::Register() {
    RegisterType<SteeringWheel>("SteeringWheel")
        .Field("steeringRatio", &SteeringWheel::steeringRatio)
        .Field("angle", &SteeringWheel::angle);
}

}  // namespace furrow::vehicle
