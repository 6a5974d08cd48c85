/*
 * Hands the rocks over to the physics simulation, either on the first entry into the zone or
 * through the registered op.
 */
#include "missions/landsliding.h"

#include "engine/physics/rigid_body.h"
#include "missions/stage_flags.h"

namespace furrow {

void landsliding::startlandslide() {
    released_ = true;
    for (const Ref<RigidBody>* rock : {&rock1, &rock2, &rock3}) {
        if (RigidBody* body = rock->Get()) {
            body->SetKinematic(false);
            // Woken explicitly, so the release does not depend on a resting body being awake.
            body->WakeUp();
        } else {
            LogOnce(saidNoRock_, "landsliding on " + Object().Path() + " is missing a rock.");
        }
    }
}

void landsliding::OnBodyEnter(Collider&) {
    // The flag is tested here, not in startlandslide, so later entries leave the rocks alone.
    if (!released_) startlandslide();
}

void landsliding::Register() {
    RegisterType<landsliding>("landsliding")
        .Field("rock1", &landsliding::rock1)
        .Field("rock2", &landsliding::rock2)
        .Field("rock3", &landsliding::rock3)
        .Op("startlandslide", &landsliding::startlandslide);
}

}  // namespace furrow
