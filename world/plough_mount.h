// PloughMount: carries its object at the back of the player's vehicle, as a three-point hitch
// holds a plough: each frame the object takes the vehicle's heading and sits at `offset` in the
// vehicle's own axes. It has no collider of its own, so it never bumps or blocks anything.
#pragma once
#include "core/handle.h"
#include "core/math.h"
#include "core/script.h"

namespace furrow {

class SceneObject;

class PloughMount : public Script {
public:
    Vec3 offset{0, 0.45f, -3.1f};  // metres, in the vehicle's axes

    void OnFrame() override;
    static void Register();

private:
    Ref<SceneObject> vehicle_;  // the object tagged "Player", looked up again while missing
};

}  // namespace furrow
