#include "missions/trailer_camera.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "engine/physics/collider.h"
#include "missions/camera_manager.h"

namespace furrow {

void TrailerCamera::OnStart() {
    if (SceneObject* group = checkPoints.Get()) group->SetActive(false);
    if (!manager) manager = Ref<CameraManager>(CameraManager::Find());
}

CameraManager* TrailerCamera::Manager() {
    CameraManager* m = manager.Get();
    if (!m && !warned_) {
        warned_ = true;
        Log::Warning("TrailerCamera on \"" + Object().Path() + "\" found no CameraManager.");
    }
    return m;
}

void TrailerCamera::OnTriggerEnter(Collider& other) {
    if (!IsEnabled() || !BodyZone::IsTagged(other, "Player") || !zone_.Enter(other)) return;
    if (CameraManager* m = Manager()) {
        m->ActivateCam(cameraIndex);
        m->canChangeCamera = false;
    }
    if (SceneObject* group = checkPoints.Get()) group->SetActive(true);
    if (SceneObject* arrow = helpArrow.Get()) Engine::Current().Destroy(arrow);
}

void TrailerCamera::OnTriggerExit(Collider& other) {
    // Counted even while disabled, so a zone switched back on does not think the vehicle is in.
    if (!BodyZone::IsTagged(other, "Player") || !zone_.Exit(other) || !IsEnabled()) return;
    if (CameraManager* m = Manager()) {
        m->ActivateCam(0);
        m->canChangeCamera = true;
    }
}

void TrailerCamera::Register() {
    RegisterType<TrailerCamera>("TrailerCamera")
        .Field("manager", &TrailerCamera::manager)
        .Field("cameraIndex", &TrailerCamera::cameraIndex)
        .Field("helpArrow", &TrailerCamera::helpArrow)
        .Field("checkPoints", &TrailerCamera::checkPoints);
}

}  // namespace furrow
