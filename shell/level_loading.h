// The level type chosen in the garage, and the level root switched on in the level scene.
#pragma once
#include <vector>

#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class ControllSelection : public Script {
public:
    void SelectLevelType(int id);
    void SetFalse(SceneObject* target);
    static void Register();
};

// Switches every level root off, then the one of the stored "TruckLevelID" on. An index past the
// last root wraps around the list; a negative one plays level 0. So exactly one root is on
// whenever the list is not empty.
class LevelLoader : public Script {
public:
    std::vector<Ref<SceneObject>> Levels;

    void OnStart() override;
    // The entry of Levels that is `object` or one of its ancestors, or -1.
    int IndexOf(const SceneObject& object) const;
    static void Register();
};

// The index a stored level or vehicle number stands for in a list of `count` entries.
int LevelIndexFor(int stored, int count);
int VehicleIndexFor(int stored, int count);

}  // namespace furrow
