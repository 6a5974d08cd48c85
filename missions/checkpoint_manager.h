// A chain of checkpoints passed one after another: the manager shows the next marker when one is
// passed; each marker pulses in height (local y scale) while it is shown.
#pragma once
#include <cstdint>
#include <vector>

#include "core/routine.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class Transform;

class CheckpointManager : public Script {
public:
    int32_t currentCheckpoint = 0;
    std::vector<Ref<SceneObject>> checkpoints;

    void OnStart() override;
    void NextCheckpoint();
    // `marker` was driven through: counts when it is the one shown last, or a marker outside the
    // list (a chain's starting marker); a listed marker out of turn does not.
    bool Pass(const SceneObject& marker);
    static void Register();

private:
    Routine HideAll();
};

class Checkpoint : public Script {
public:
    float maxSize = 4.0f;
    float minSize = 1.4f;
    float delayTime = 0.3f;
    float speed = 7.0f;
    float sizeTemp = 0;
    bool state = false;
    Transform* trans = nullptr;
    Ref<CheckpointManager> man;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;
    static void Register();

private:
    void Ease();
    Routine ScaleChange();
    bool saidNoManager_ = false;
};

}  // namespace furrow
