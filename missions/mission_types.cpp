#include "missions/mission_types.h"

#include "missions/level_type.h"
#include "missions/map_bounds.h"
#include "missions/parking_manager.h"
#include "missions/pause_men.h"
#include "missions/success.h"
#include "missions/vehicle_reset.h"

namespace furrow {
void RegisterMissionTypes() {
    ParkingManager::Register();
    TriggerFrontBack::Register();
    CollisionItem::Register();
    CollisionItemCar::Register();
    TimeDown::Register();
    MapBounds::Register();
    VehicleReset::Register();
    Success::Register();
    PauseMen::Register();
    WithTrailerWithoutTrailer::Register();
}
}  // namespace furrow
