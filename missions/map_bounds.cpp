/*
 * Tests the player's position each frame against a box centred on the object and hands a position
 * outside it to the level's manager as a failure.
 */
#include "missions/map_bounds.h"

#include <cmath>

#include "core/engine.h"
#include "missions/parking_manager.h"

namespace furrow {

bool MapBounds::Contains(Vec3 point) const {
    const Vec3 d = point - GetTransform().Position();
    // The faces count as inside: with a size of 600, an x offset of 300 passes and 301 does not.
    // The object's own rotation is not applied.
    return std::fabs(d.x) <= size.x * 0.5f && std::fabs(d.y) <= size.y * 0.5f &&
           std::fabs(d.z) <= size.z * 0.5f;
}

void MapBounds::OnFrame() {
    ParkingManager* manager = ParkingManager::Find();
    if (!manager || manager->HasEnded()) return;
    SceneObject* player = Engine::Current().FindWithTag("Player");
    if (player && !Contains(player->GetTransform().Position())) manager->ZoneFailed(message);
}

void MapBounds::Register() {
    RegisterType<MapBounds>("MapBounds")
        .Field("size", &MapBounds::size)
        .Field("message", &MapBounds::message);
}

}  // namespace furrow
