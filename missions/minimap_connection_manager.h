// MinimapConnectionManager: 0.3 s after the level starts, shows the player's map camera in the
// HUD's map and starts the route display. From then on the route's destination follows the
// level's stage as the objective line reads it: the trailer to hitch, the next checkpoint, the
// loading point, the field to plough, then the bay.
#pragma once
#include "core/routine.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "missions/level_objective.h"
#include "packages/minimap/minimap_camera.h"
#include "packages/minimap/minimap_renderer.h"
#include "packages/minimap/minimap_route.h"

namespace furrow {

class MinimapConnectionManager : public Script {
public:
    Ref<minimap::MinimapCamera> playerMinimapCamera;
    Ref<minimap::MinimapRenderer> minimapRenderer;
    Ref<minimap::MinimapRoute> minimapRoutesObject;

    void OnStart() override;
    void OnFrame() override;
    bool IsConnected() const { return connected_; }
    static void Register();

private:
    Routine Connect();
    // Points the route at what the stage asks for; called when the stage moves on.
    void Aim(minimap::MinimapRoute& route, const LevelObjective& objective);

    bool connected_ = false;
    Ref<LevelObjective> objective_;
    const ParkingManager* aimedLevel_ = nullptr;
    LevelStage aimedStage_ = LevelStage::None;
    int aimedCheckpoint_ = -1;
};

}  // namespace furrow
