// VehicleReset: puts the player's tractor (and its hitched trailer) back upright on the road when
// the player asks (the input manager's OnReset: R, the pad's X, the HUD's reset control), at the
// last reset point reached or the level's start. A reset counts as a collision of the level being
// played, so it rates and fails like a bump; paused, or after the level has ended, it does nothing.
#pragma once
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class VehicleReset : public Script {
public:
    // Where the next reset puts the tractor; when none, the "Start" beside the level's manager.
    Ref<SceneObject> resetPoint;
    float lift = 0.3f;  // metres above the point, so the wheels drop onto the road

    // A checkpoint reached: later resets start from `point` (position and heading).
    void SetResetPoint(SceneObject* point) { resetPoint = Ref<SceneObject>(point); }
    // Resets now; false when there is no level being played or no player vehicle.
    bool ResetNow();
    void Reset() { ResetNow(); }

    void OnEnable() override;
    void OnDisable() override;
    static void Register();

private:
    int subscription_ = 0;
};

}  // namespace furrow
