/*
 * Gathers the static Register calls of the mission scripts into one function, so that a single
 * call describes all the types listed here to the reflection registry. In the scripts' own code,
 * Register gives the type's name and its fields, and for some types, such as ParkingManager and
 * MoveCenterOfMass, operations that can be invoked by name. The function keeps no state and leaves
 * the details to each class.
 */
#include "missions/mission_types.h"

#include "missions/auto_mobile_color_grading.h"
#include "missions/camera_manager.h"
#include "missions/cargo_loaders.h"
#include "missions/cargo_loading.h"
#include "missions/cargo_select.h"
#include "missions/checkpoint_manager.h"
#include "missions/disableroof.h"
#include "missions/dontstretch.h"
#include "missions/drive_watch.h"
#include "missions/entermission.h"
#include "missions/flash_light.h"
#include "missions/ghost_driver.h"
#include "missions/item_activator.h"
#include "missions/landsliding.h"
#include "missions/level_failed_collider.h"
#include "missions/level_objective.h"
#include "missions/level_report.h"
#include "missions/level_type.h"
#include "missions/loading_timer.h"
#include "missions/map_bounds.h"
#include "missions/minimap_connection_manager.h"
#include "missions/move_center_of_mass.h"
#include "missions/object_distance_controller.h"
#include "missions/parking_manager.h"
#include "missions/pause_men.h"
#include "missions/player.h"
#include "missions/plough_field.h"
#include "missions/success.h"
#include "missions/timer.h"
#include "missions/trailer.h"
#include "missions/trailer_camera.h"
#include "missions/vehicle_horn.h"
#include "missions/vehicle_reset.h"

namespace furrow {
// A script added to the missions needs both its header above and a call in this list; defining its
// Register alone does not run it.
void RegisterMissionTypes() {
    ParkingManager::Register();
    GhostDriver::Register();
    DriveWatch::Register();
    // This type and the next three are defined together with ParkingManager, which is why they
    // have no header of their own in the list above.
    TriggerFrontBack::Register();
    CollisionItem::Register();
    // Follows CollisionItem, which its Register names as the base type.
    CollisionItemCar::Register();
    TimeDown::Register();
    MapBounds::Register();
    MinimapConnectionManager::Register();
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
    CargoLoading::Register();
    LoadingManager::Register();
    CargoLoaders::Register();
    CargoManager::Register();
    cargoselect::Register();
    LoadingTimer::Register();
    Entermission::Register();
    CheckpointManager::Register();
    PloughField::Register();
    Checkpoint::Register();
    Timer::Register();
    LevelFailedcollider::Register();
    landsliding::Register();
    ItemActivator::Register();
    ObjectDistanceController::Register();
    disableroof::Register();
    dontstretch::Register();
}
}  // namespace furrow
