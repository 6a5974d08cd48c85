/*
 * Filters its list of objects once at the start, then compares each object's distance to the
 * player with the threshold on every frame. The player reference is shared by both steps and is
 * looked up again whenever it is empty.
 */
#include "missions/object_distance_controller.h"

#include "core/engine.h"
#include "core/log.h"
#include "missions/item_activator.h"

namespace furrow {

void ObjectDistanceController::OnStart() {
    playerTransform = Engine::Current().FindWithTag("Player");
    std::erase_if(objectsToControl, [](const Ref<SceneObject>& ref) {
        SceneObject* o = ref.Get();
        // An empty reference stays in the list; OnFrame skips it.
        if (!o) return false;
        std::string why = WhyNotScenery(*o);
        if (why.empty()) return false;
        Log::Warning("ObjectDistanceController: " + o->Path() + " " + why +
                     "; only scenery is switched by distance.");
        return true;
    });
}

void ObjectDistanceController::OnFrame() {
    if (!playerTransform.Get()) playerTransform = Engine::Current().FindWithTag("Player");
    SceneObject* player = playerTransform.Get();
    if (!player) return;
    const Vec3 from = player->GetTransform().Position();
    for (const Ref<SceneObject>& ref : objectsToControl) {
        SceneObject* o = ref.Get();
        if (!o) continue;
        // With a threshold of 10, an object at 9.9 is on and one at exactly 10 is off.
        const bool on = Distance(o->GetTransform().Position(), from) < distanceThreshold;
        // The object's own flag is compared first, so SetActive is called only when the state
        // changes.
        if (o->IsActiveSelf() != on) o->SetActive(on);
    }
}

void ObjectDistanceController::Register() {
    RegisterType<ObjectDistanceController>("ObjectDistanceController")
        .Field("objectsToControl", &ObjectDistanceController::objectsToControl)
        .Field("distanceThreshold", &ObjectDistanceController::distanceThreshold)
        .Field("playerTransform", &ObjectDistanceController::playerTransform);
}

}  // namespace furrow
