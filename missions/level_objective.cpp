#include "missions/level_objective.h"

#include <cmath>
#include <cstdio>

#include "core/reflection.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "missions/camera_manager.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/scene_manager.h"
#include "packages/vehicle/trailer.h"
#include "packages/vehicle/vehicle.h"

namespace furrow {

std::string ObjectiveLine(LevelStage stage, int passed, int count) {
    switch (stage) {
        case LevelStage::Hitch:
            return "Hitch the trailer";
        case LevelStage::Checkpoints:
            return "Drive through the checkpoints " + std::to_string(passed) + " / " +
                   std::to_string(count);
        case LevelStage::Loading:
            return "Stop at the loading point";
        case LevelStage::Park:
            return "Park in the bay";
        case LevelStage::None:
            break;
    }
    return "";
}

void LevelObjective::Bind(ParkingManager& manager) {
    bound_ = Ref<ParkingManager>(&manager);
    // Found once per level: a find walks the whole scene.
    cameras_ = Ref<CameraManager>(CameraManager::Find());
    shownCameraButton_ = -1;
    Transform* root = manager.GetTransform().Parent();
    levelTrailer_ = trailer;
    levelBay_ = bay;
    if (root && !levelTrailer_)
        levelTrailer_ =
            Ref<vehicle::Trailer>(root->Object().GetComponentInChildren<vehicle::Trailer>(true));
    if (root && !levelBay_) {
        if (Transform* b = root->Find("Bay")) levelBay_ = Ref<SceneObject>(&b->Object());
    }
    if (Text* label = levelLabel.Get()) {
        const bool withTrailer = Store().GetInt(keys::kLevelType) != 1;
        label->text = "Level " + std::to_string(manager.LevelId() + 1) +
                      (withTrailer ? " - with trailer" : " - without trailer");
    }
}

LevelStage LevelObjective::CurrentStage(int& passed, int& count) const {
    passed = count = 0;
    const ParkingManager* manager = bound_.Get();
    if (!manager || manager->HasEnded()) return LevelStage::None;
    if (const vehicle::Trailer* t = levelTrailer_.Get(); t && !t->IsAttached())
        return LevelStage::Hitch;
    return LevelStage::Park;
}

void LevelObjective::OnFrame() {
    ParkingManager* manager = ParkingManager::Find();
    if (manager && manager != bound_.Get()) Bind(*manager);

    int passed = 0, count = 0;
    const LevelStage stage = CurrentStage(passed, count);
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
        const int show = cams && cams->CameraCount() > 1 ? 1 : 0;
        if (show != shownCameraButton_) {
            shownCameraButton_ = show;
            button->SetActive(show == 1);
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
        .Field("bay", &LevelObjective::bay);
}

}  // namespace furrow
