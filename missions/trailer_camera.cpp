#include "missions/trailer_camera.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "missions/camera_manager.h"

namespace furrow {

void TrailerCamera::OnStart() {
    if (SceneObject* group = checkPoints.Get()) group->SetActive(false);
    if (!manager) manager = Ref<CameraManager>(CameraManager::Find());
    if (viewPoint) StartRoutine(PlaceWhenReady());
}

// The camera switch offers the zone's camera before the zone is reached, so it stands at this
// level's view from the start, once the manager has found its cameras.
Routine TrailerCamera::PlaceWhenReady() {
    for (int frame = 0; frame < 10; ++frame) {
        CameraManager* m = manager.Get();
        if (!m) co_return;
        if (m->IsReady()) {
            PlaceCamera(*m);
            co_return;
        }
        co_await NextFrame();
    }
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
        PlaceCamera(*m);
        m->ActivateCam(cameraIndex);
        m->canChangeCamera = false;
    }
    if (SceneObject* group = checkPoints.Get()) group->SetActive(true);
    if (SceneObject* arrow = helpArrow.Get()) Engine::Current().Destroy(arrow);
}

void TrailerCamera::PlaceCamera(CameraManager& m) {
    SceneObject* at = viewPoint.Get();
    if (!at || cameraIndex < 0 || cameraIndex >= static_cast<int32_t>(m.Cams.size())) return;
    if (Camera* cam = m.Cams[cameraIndex].Get()) {
        cam->Object().SetActive(true);  // offered from now on in this level
        Transform& t = cam->GetTransform();
        t.SetPosition(at->GetTransform().Position());
        t.SetRotation(at->GetTransform().Rotation());
    }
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
        .Field("viewPoint", &TrailerCamera::viewPoint)
        .Field("helpArrow", &TrailerCamera::helpArrow)
        .Field("checkPoints", &TrailerCamera::checkPoints);
}

}  // namespace furrow
