// ObjectDistanceController: a fixed list of scenery objects, each switched on every frame while
// it lies nearer than `distanceThreshold` to the player's vehicle (strictly) and off otherwise.
// Objects that are not scenery (see WhyNotScenery) are taken off the list when it starts, with
// one log line each; without a player nothing changes until one appears.
#pragma once
#include <vector>

#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class ObjectDistanceController : public Script {
public:
    std::vector<Ref<SceneObject>> objectsToControl;
    float distanceThreshold = 10;
    // The object tagged "Player", whose position is measured from.
    Ref<SceneObject> playerTransform;

    void OnStart() override;
    void OnFrame() override;
    static void Register();
};

}  // namespace furrow
