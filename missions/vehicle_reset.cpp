#include "missions/vehicle_reset.h"

#include <cmath>

#include "core/engine.h"
#include "core/store.h"
#include "core/time.h"
#include "engine/physics/rigid_body.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/vehicle_types.h"

namespace furrow {

void VehicleReset::OnEnable() {
    subscription_ = vehicle::InputManager::OnReset.Add(*this, [this] { ResetNow(); });
}

void VehicleReset::OnDisable() {
    vehicle::InputManager::OnReset.Remove(subscription_);
    subscription_ = 0;
}

bool VehicleReset::ResetNow() {
    ParkingManager* manager = ParkingManager::Find();
    SceneObject* player = Engine::Current().FindWithTag("Player");
    // Paused (or behind an ad) the game stands still, and so does the tractor.
    if (!manager || manager->HasEnded() || !player || Time::Scale() == 0) return false;
    // Held still by the level (a loading point freezes it): it cannot be stuck, and a held body
    // moved away ends up half in the ground with the load broken off.
    if (const auto* body = player->GetComponent<RigidBody>(); body && body->isKinematic)
        return false;
    SceneObject* point = resetPoint.Get();
    if (!point || !point->IsActiveInHierarchy()) {
        Transform* level = manager->GetTransform().Parent();
        Transform* start = level ? level->Find("Start") : nullptr;
        point = start ? &start->Object() : nullptr;
    }
    if (!point) return false;
    const Transform& at = point->GetTransform();
    const Vec3 forward = at.Forward();
    vehicle::ResetUpright(*player, at.Position() + Vec3(0, lift, 0),
                          std::atan2(forward.x, forward.z) * kRad2Deg);
    // Not a way round the rating: it costs what a bump costs.
    manager->CountCollision();
    if (manager->CollisionCount >= 4) manager->CollisionsFailed();
    Store().Flush();
    return true;
}

void VehicleReset::Register() {
    RegisterType<VehicleReset>("VehicleReset")
        .Field("resetPoint", &VehicleReset::resetPoint)
        .Field("lift", &VehicleReset::lift)
        .Op("Reset", &VehicleReset::Reset);
}

}  // namespace furrow
