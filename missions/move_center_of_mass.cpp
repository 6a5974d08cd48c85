/*
 * Handles a button click by choosing a body, computing its new centre of mass from the marker and
 * keeping the result for Applied.
 */
#include "missions/move_center_of_mass.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "engine/physics/rigid_body.h"

namespace furrow {

void MoveCenterOfMass::OnButtonClick() {
    SceneObject* marker = centerOfMass.Get();
    RigidBody* body = rb.Get();
    if (!body) {
        // A HUD button cannot name the vehicle spawned at the start: it moves the player's.
        SceneObject* player = Engine::Current().FindWithTag("Player");
        body = player ? player->GetComponent<RigidBody>() : nullptr;
    }
    if (!marker || !body) {
        Log::Warning("MoveCenterOfMass on \"" + Object().Path() +
                     "\" needs its body and marker; skipped.");
        return;
    }
    // This position is relative to the marker's parent and is used without conversion to another
    // space.
    const Vec3 p = marker->GetTransform().LocalPosition();
    // A marker at (0.4, 0.5, -1) gives (0, -0.5, -1), so raising the marker lowers the centre of
    // mass.
    newCenterOfMass = {0, -p.y, p.z};
    body->SetCenterOfMass(newCenterOfMass);
}

void MoveCenterOfMass::Register() {
    RegisterType<MoveCenterOfMass>("MoveCenterOfMass")
        .Field("rb", &MoveCenterOfMass::rb)
        .Field("centerOfMass", &MoveCenterOfMass::centerOfMass)
        .Op("OnButtonClick", &MoveCenterOfMass::OnButtonClick);
}

}  // namespace furrow
