/*
 * Links the map camera, the map renderer and the route display once, then re-aims the route as the
 * level moves on. OnStart launches Connect, and OnFrame does nothing until that routine has set
 * connected_. From then on OnFrame compares the level, the stage and the checkpoint index with the
 * values it last aimed for, and calls Aim only when one of them differs. Aim rewrites all the
 * references the route display reads from here, so a target that no longer applies is cleared.
 */
#include "missions/minimap_connection_manager.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/transform.h"
#include "missions/cargo_loading.h"
#include "missions/checkpoint_manager.h"
#include "missions/parking_manager.h"
#include "missions/plough_field.h"
#include "packages/vehicle/trailer.h"

namespace furrow {

void MinimapConnectionManager::OnStart() {
    StartRoutine(Connect());
}

Routine MinimapConnectionManager::Connect() {
    co_await Seconds(0.3f);
    Engine& engine = Engine::Current();
    // The lookup replaces whatever reference the field held before, also when nothing is found.
    playerMinimapCamera =
        Ref<minimap::MinimapCamera>(engine.FindObjectOfType<minimap::MinimapCamera>());
    minimapRenderer =
        Ref<minimap::MinimapRenderer>(engine.FindObjectOfType<minimap::MinimapRenderer>());
    if (!playerMinimapCamera)
        Log::Warning("The minimap camera component was not found in the scene.");
    else if (minimap::MinimapRenderer* shown = minimapRenderer.Get())
        shown->SetCamera(playerMinimapCamera.Get());
    else
        Log::Warning("The minimap renderer was not found in the scene.");
    if (minimap::MinimapRoute* route = minimapRoutesObject.Get())
        route->StartRoute();
    else
        Log::Warning("The minimap route display is not set; no route is shown.");
    // Set even when a lookup above failed, so a missing camera or renderer does not keep OnFrame
    // from aiming the route.
    connected_ = true;
}

void MinimapConnectionManager::Aim(minimap::MinimapRoute& route, const LevelObjective& objective) {
    const ParkingManager* level = objective.BoundLevel();
    const CheckpointManager* chain = objective.StageCheckpoints();
    const CargoLoading* loading = objective.StageLoading();
    SceneObject* next = nullptr;
    if (chain) {
        const int at = chain->currentCheckpoint;
        // An index past the end of the list leaves `next` null, which leaves the Checkpoints stage
        // without a destination.
        if (at >= 0 && at < static_cast<int>(chain->checkpoints.size())) {
            next = chain->checkpoints[at].Get();
        } else if (at < 0) {
            // The chain's starting marker stands outside its list.
            for (Checkpoint* marker : chain->Object().GetComponentsInChildren<Checkpoint>(true)) {
                // The starting marker is found by exclusion: with markers A, B and C under the
                // chain and only B and C listed, `next` becomes A. The loop does not stop at a
                // match, so of several unlisted markers the last one is taken.
                bool listed = false;
                for (const Ref<SceneObject>& o : chain->checkpoints)
                    listed = listed || o.Get() == &marker->Object();
                if (!listed) next = &marker->Object();
            }
        }
    }
    SceneObject* bay = objective.StageBay();
    SceneObject* loadingPoint = loading ? &loading->Object() : nullptr;
    SceneObject* to = nullptr;
    switch (objective.Stage()) {
        case LevelStage::Hitch:
            to = objective.StageTrailer() ? &objective.StageTrailer()->Object() : nullptr;
            break;
        case LevelStage::Checkpoints:
            to = next;
            break;
        case LevelStage::Loading:
            to = loadingPoint;
            break;
        case LevelStage::Plough:
            to = objective.StageField() ? &objective.StageField()->Object() : nullptr;
            break;
        case LevelStage::Park:
            to = bay;
            break;
        case LevelStage::None:
            break;
    }
    route.destination = Ref<SceneObject>(to);
    // The checkpoint is passed only during its own stage, the loading point until its loading is
    // finished, and the bay at any stage.
    route.checkpoint =
        Ref<SceneObject>(objective.Stage() == LevelStage::Checkpoints ? next : nullptr);
    route.loadingPoint = Ref<SceneObject>(loading && !loading->FinisheD ? loadingPoint : nullptr);
    route.bay = Ref<SceneObject>(bay);
    // The route points are a child named "Route" of the manager's parent, so they sit beside the
    // manager. A missing link on the way gives an empty reference.
    Transform* root = level ? level->GetTransform().Parent() : nullptr;
    Transform* points = root ? root->Find("Route") : nullptr;
    route.routePoints = Ref<SceneObject>(points ? &points->Object() : nullptr);
}

void MinimapConnectionManager::OnFrame() {
    minimap::MinimapRoute* route = minimapRoutesObject.Get();
    if (!connected_ || !route) return;
    const LevelObjective* objective = objective_.Get();
    if (!objective) {
        // Looked up until the level's HUD is there; a find walks the scene.
        objective_ = Ref<LevelObjective>(Engine::Current().FindObjectOfType<LevelObjective>());
        objective = objective_.Get();
        if (!objective) return;
    }
    const CheckpointManager* chain = objective->StageCheckpoints();
    const int checkpoint = chain ? chain->currentCheckpoint : -1;
    // Before the first aim the remembered values are null, None and -1, so a state equal to these
    // leaves the route untouched. The level pointer is only compared here, never followed.
    if (objective->BoundLevel() == aimedLevel_ && objective->Stage() == aimedStage_ &&
        checkpoint == aimedCheckpoint_)
        return;
    aimedLevel_ = objective->BoundLevel();
    aimedStage_ = objective->Stage();
    aimedCheckpoint_ = checkpoint;
    Aim(*route, *objective);
}

void MinimapConnectionManager::Register() {
    RegisterType<MinimapConnectionManager>("MinimapConnectionManager")
        .Field("playerMinimapCamera", &MinimapConnectionManager::playerMinimapCamera)
        .Field("minimapRenderer", &MinimapConnectionManager::minimapRenderer)
        .Field("minimapRoutesObject", &MinimapConnectionManager::minimapRoutesObject);
}

}  // namespace furrow
