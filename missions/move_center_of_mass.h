// MoveCenterOfMass: a HUD button's handler that moves a body's centre of mass to a marker: the
// marker's local position with x dropped and the height mirrored, (0, −y, z). Without `rb` it moves
// the player's vehicle (tagged "Player"), which a HUD button cannot name in scene data.
#pragma once
#include "core/math.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class RigidBody;

class MoveCenterOfMass : public Script {
public:
    Ref<RigidBody> rb;
    Ref<SceneObject> centerOfMass;  // the marker

    void OnButtonClick();
    Vec3 Applied() const { return newCenterOfMass; }
    static void Register();

private:
    Vec3 newCenterOfMass;
};

}  // namespace furrow
