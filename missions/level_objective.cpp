/*
 * Turns the state of the level being played into HUD text. OnFrame binds to a manager when a
 * different one turns up, which resolves the stage objects under that manager's parent;
 * CurrentStage then tests those objects in the order of play and returns the first unfinished
 * stage, which ObjectiveLine puts into words. The values last shown are kept as members and
 * compared before a label is touched. Until Bind has run, CurrentStage reports None.
 */
#include "missions/level_objective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/reflection.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "missions/camera_manager.h"
#include "missions/cargo_loading.h"
#include "missions/checkpoint_manager.h"
#include "missions/parking_manager.h"
#include "missions/plough_field.h"
#include "packages/vehicle/scene_manager.h"
#include "packages/vehicle/trailer.h"
#include "packages/vehicle/vehicle.h"

namespace furrow {

// The checkpoint line alone uses count: 2 of 5 reads "Drive through the checkpoints 2 / 5", while
// 40 for the field reads "Plough the marked field 40 %".
std::string ObjectiveLine(LevelStage stage, int passed, int count) {
    switch (stage) {
        case LevelStage::Hitch:
            return "Hitch the trailer";
        case LevelStage::Checkpoints:
            return "Drive through the checkpoints " + std::to_string(passed) + " / " +
                   std::to_string(count);
        case LevelStage::Loading:
            return "Stop at the loading point";
        case LevelStage::Plough:
            return "Plough the marked field " + std::to_string(passed) + " %";
        case LevelStage::Park:
            return "Park in the bay";
        case LevelStage::None:
            break;
    }
    return "";
}

ParkingManager* LevelObjective::BoundLevel() const {
    return bound_.Get();
}

vehicle::Trailer* LevelObjective::StageTrailer() const {
    return levelTrailer_.Get();
}

CheckpointManager* LevelObjective::StageCheckpoints() const {
    return levelCheckpoints_.Get();
}

CargoLoading* LevelObjective::StageLoading() const {
    return levelLoading_.Get();
}

PloughField* LevelObjective::StageField() const {
    return levelField_.Get();
}

// Resolves what CurrentStage reads. A reference set in the scene data wins, and an unset one is
// searched for below the manager's parent; without a parent the set ones are all there is. The
// level copies are assigned afresh here, so no stage object of the previous level survives the
// switch.
void LevelObjective::Bind(ParkingManager& manager) {
    bound_ = Ref<ParkingManager>(&manager);
    // Found once per level: a find walks the whole scene.
    cameras_ = Ref<CameraManager>(CameraManager::Find());
    // -1 matches none of the states 0 to 2, so the next button update applies its state anew for
    // this level.
    shownCameraButton_ = -1;
    Transform* root = manager.GetTransform().Parent();
    levelTrailer_ = trailer;
    levelBay_ = bay;
    if (root && !levelTrailer_)
        levelTrailer_ =
            Ref<vehicle::Trailer>(root->Object().GetComponentInChildren<vehicle::Trailer>(true));
    levelCheckpoints_ = checkpointManager;
    levelLoading_ = cargoLoading;
    if (root && !levelCheckpoints_)
        levelCheckpoints_ =
            Ref<CheckpointManager>(root->Object().GetComponentInChildren<CheckpointManager>(true));
    // Becomes true when some Checkpoint below the chain's object is not in its list. CurrentStage
    // then adds one to the chain's index.
    leadMarker_ = false;
    if (const CheckpointManager* chain = levelCheckpoints_.Get()) {
        for (const Checkpoint* marker : chain->Object().GetComponentsInChildren<Checkpoint>(true)) {
            bool listed = false;
            for (const Ref<SceneObject>& o : chain->checkpoints)
                listed = listed || o.Get() == &marker->Object();
            leadMarker_ = leadMarker_ || !listed;
        }
    }
    if (root && !levelLoading_)
        levelLoading_ =
            Ref<CargoLoading>(root->Object().GetComponentInChildren<CargoLoading>(true));
    levelField_ = ploughField;
    if (root && !levelField_)
        levelField_ = Ref<PloughField>(root->Object().GetComponentInChildren<PloughField>(true));
    if (root && !levelBay_) {
        // Found by the object's name, not by a component type as the other stages are, so renaming
        // it in the scene loses the bay.
        if (Transform* b = root->Find("Bay")) levelBay_ = Ref<SceneObject>(&b->Object());
    }
    if (Text* label = levelLabel.Get()) {
        const bool withTrailer = Store().GetInt(keys::kLevelType) != 1;
        // The shown number is one above the id: id 4 reads "Level 5".
        label->text = "Level " + std::to_string(manager.LevelId() + 1) +
                      (withTrailer ? " - with trailer" : " - without trailer");
    }
}

// The order of the tests is the order of play and nothing is remembered between calls, so a
// trailer that comes off halfway brings Hitch back even with checkpoints passed. Both outputs are
// 0 except for Checkpoints and Plough.
LevelStage LevelObjective::CurrentStage(int& passed, int& count) const {
    passed = count = 0;
    const ParkingManager* manager = bound_.Get();
    if (!manager || manager->HasEnded()) return LevelStage::None;
    if (const vehicle::Trailer* t = levelTrailer_.Get(); t && !t->IsAttached())
        return LevelStage::Hitch;
    if (const CheckpointManager* chain = levelCheckpoints_.Get()) {
        count = static_cast<int>(chain->checkpoints.size());
        // The chain's index is the marker to pass next, so it counts the ones passed (one more
        // when the first marker stands outside the list).
        passed = std::clamp(static_cast<int>(chain->currentCheckpoint) + (leadMarker_ ? 1 : 0), 0,
                            count);
        // With 4 listed markers, index 3 and a lead marker, 3 + 1 = 4 is not below 4 and the stage
        // is over; without the lead marker it would still read 3 / 4. An empty list gives 0 of 0
        // and is passed over.
        if (passed < count) return LevelStage::Checkpoints;
        // Cleared so the chain's numbers do not leak into the stages tested below.
        passed = count = 0;
    }
    // The loading reveals the bay; a bay shown by other means needs no loading first.
    const SceneObject* b = levelBay_.Get();
    // A bay that is missing or hidden gives false, and the loading is then still asked for.
    const bool bayShown = b && b->IsActiveInHierarchy();
    if (const CargoLoading* load = levelLoading_.Get(); load && !load->FinisheD && !bayShown)
        return LevelStage::Loading;
    if (const PloughField* field = levelField_.Get(); field && !field->IsDone()) {
        passed = field->Percent();
        count = 100;
        return LevelStage::Plough;
    }
    // The fallback: a level without stage objects is at Park from the start until it has an
    // outcome.
    return LevelStage::Park;
}

void LevelObjective::OnFrame() {
    ParkingManager* manager = ParkingManager::Find();
    if (manager && manager != bound_.Get()) Bind(*manager);

    int passed = 0, count = 0;
    const LevelStage stage = CurrentStage(passed, count);
    // passed_ and count_ start at -1, which CurrentStage does not return for a level just
    // starting, so the first frame writes the line even when the stage is None.
    if (stage != stage_ || passed != passed_ || count != count_) {
        stage_ = stage;
        passed_ = passed;
        count_ = count;
        if (Text* line = objectiveText.Get()) {
            line->text = ObjectiveLine(stage, passed, count);
            // An empty line takes its backing with it (the end panels cover the rest).
            if (Transform* back = line->GetTransform().Parent())
                back->Object().SetActive(stage != LevelStage::None);
        }
    }

    if (Text* speed = speedText.Get()) {
        vehicle::SceneManager* scene = vehicle::SceneManager::Find();
        vehicle::Vehicle* v = scene ? scene->ActivePlayerVehicle() : nullptr;
        // The sign is dropped before rounding, so -12.6 shows as 13 km/h. Without an active
        // vehicle the read-out is 0.
        const int kmh = v ? static_cast<int>(std::lround(std::fabs(v->Speed()))) : 0;
        if (kmh != shownSpeed_) {
            shownSpeed_ = kmh;
            char buffer[16];  // short enough for the string's own buffer: no allocation
            std::snprintf(buffer, sizeof buffer, "%d km/h", kmh);
            speed->text = buffer;
        }
    }

    if (SceneObject* button = cameraButton.Get()) {
        const CameraManager* cams = cameras_.Get();
        // 0 hidden, 1 shown, 2 shown but locked by a camera zone (greyed, as a press does nothing).
        int show = cams && cams->CameraCount() > 1 ? 1 : 0;
        // A non-zero show means cams was found, so it can be dereferenced here.
        if (show && !cams->canChangeCamera) show = 2;
        if (show != shownCameraButton_) {
            shownCameraButton_ = show;
            button->SetActive(show != 0);
            if (auto* press = button->GetComponent<Button>()) press->interactable = show == 1;
        }
    }
}

void LevelObjective::Register() {
    RegisterType<LevelObjective>("LevelObjective")
        .Field("levelLabel", &LevelObjective::levelLabel)
        .Field("objectiveText", &LevelObjective::objectiveText)
        .Field("speedText", &LevelObjective::speedText)
        .Field("cameraButton", &LevelObjective::cameraButton)
        .Field("trailer", &LevelObjective::trailer)
        .Field("checkpointManager", &LevelObjective::checkpointManager)
        .Field("cargoLoading", &LevelObjective::cargoLoading)
        .Field("ploughField", &LevelObjective::ploughField)
        .Field("bay", &LevelObjective::bay);
}

}  // namespace furrow
