// LevelObjective: the level HUD's read-outs. Every frame it reads the level being played (the
// active manager's level root) and shows the level's number and group, one line saying what to
// do next, the speed in km/h, and the camera-switch button only where the level has more than
// one camera. Labels are rewritten only when what they show changes, so a steady frame
// allocates nothing.
//
// The objective follows the level's stages: "Hitch the trailer" while the level's trailer is not
// hitched; "Drive through the checkpoints n / N" while checkpoints are left; "Stop at the loading
// point" until the cargo is loaded; "Plough the marked field n %" until the field is ploughed
// (n the share of what the stage needs); then "Park in the bay". Stage references left unset are
// looked up in the level's root (its trailer hitch, CheckpointManager, CargoLoading, PloughField
// and "Bay"); a level without a stage skips it.
#pragma once
#include <string>

#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class CameraManager;
class CargoLoading;
class CheckpointManager;
class ParkingManager;
class PloughField;
namespace vehicle {
class Trailer;
}

enum class LevelStage { None, Hitch, Checkpoints, Loading, Plough, Park };

// What the line says for a stage ("" for None); `passed` of `count` for the checkpoints, and
// `passed` percent for the field.
std::string ObjectiveLine(LevelStage stage, int passed, int count);

class LevelObjective : public Script {
public:
    Ref<Text> levelLabel;
    Ref<Text> objectiveText;
    Ref<Text> speedText;
    Ref<SceneObject> cameraButton;
    // The level's stages (optional; looked up in the level being played when unset).
    Ref<vehicle::Trailer> trailer;
    Ref<CheckpointManager> checkpointManager;
    Ref<CargoLoading> cargoLoading;
    Ref<PloughField> ploughField;
    Ref<SceneObject> bay;

    void OnFrame() override;
    LevelStage Stage() const { return stage_; }
    // The stage objects of the level being played (nullptr where it has none).
    ParkingManager* BoundLevel() const;
    vehicle::Trailer* StageTrailer() const;
    CheckpointManager* StageCheckpoints() const;
    CargoLoading* StageLoading() const;
    PloughField* StageField() const;
    SceneObject* StageBay() const { return levelBay_.Get(); }
    static void Register();

private:
    // Finds the stage objects of the level `manager` runs, once per level.
    void Bind(ParkingManager& manager);
    LevelStage CurrentStage(int& passed, int& count) const;
    Ref<ParkingManager> bound_;
    Ref<CameraManager> cameras_;
    Ref<vehicle::Trailer> levelTrailer_;
    Ref<CheckpointManager> levelCheckpoints_;
    // The chain's first marker shows from the start outside its list (the list then ends with
    // what the last marker reveals): passing it is the first pass the index counts.
    bool leadMarker_ = false;
    Ref<CargoLoading> levelLoading_;
    Ref<PloughField> levelField_;
    Ref<SceneObject> levelBay_;
    LevelStage stage_ = LevelStage::None;
    int passed_ = -1, count_ = -1;
    int shownSpeed_ = -1;
    int shownCameraButton_ = -1;
};

}  // namespace furrow
