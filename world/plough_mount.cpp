/*
 * Finds the tagged vehicle once and keeps a handle to it, so the tag search runs again only while
 * that handle yields nothing; the pose is then set outright each frame.
 */
#include "world/plough_mount.h"

#include "core/engine.h"
#include "core/reflection.h"
#include "core/scene_object.h"

namespace furrow {

void PloughMount::OnFrame() {
    SceneObject* vehicle = vehicle_.Get();
    if (!vehicle) {
        vehicle = Engine::Current().FindWithTag("Player");
        if (!vehicle) return;
        vehicle_ = Ref<SceneObject>(vehicle);
    }
    const Transform& from = vehicle->GetTransform();
    Transform& t = GetTransform();
    // Only the vehicle's rotation and position enter, so its scale never stretches the offset.
    t.SetPosition(from.Position() + from.Rotation() * offset);
    t.SetRotation(from.Rotation());
}

void PloughMount::Register() {
    RegisterType<PloughMount>("PloughMount").Field("offset", &PloughMount::offset);
}

}  // namespace furrow
