#include "missions/mission_types.h"

#include "missions/auto_mobile_color_grading.h"
#include "missions/camera_manager.h"
#include "missions/flash_light.h"
#include "missions/level_objective.h"
#include "missions/level_report.h"
#include "missions/level_type.h"
#include "missions/map_bounds.h"
#include "missions/move_center_of_mass.h"
#include "missions/parking_manager.h"
#include "missions/pause_men.h"
#include "missions/player.h"
#include "missions/success.h"
#include "missions/trailer.h"
#include "missions/trailer_camera.h"
#include "missions/vehicle_horn.h"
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
    Trailer::Register();
    FlashLight::Register();
    CameraManager::Register();
    AutoMobileColorGrading::Register();
    MoveCenterOfMass::Register();
    VehicleHorn::Register();
    Player::Register();
    TrailerCamera::Register();
    LevelObjective::Register();
    LevelReport::Register();
}
}  // namespace furrow
