/*
 * Looks up the level's cameras by name and keeps one of them enabled. Begin fills Cams once, and
 * after that every switch goes through Show, which checks the entry before touching any camera.
 * NextCam moves CameraID and then shows it, while ActivateCam leaves CameraID alone, so the next
 * step continues from the old position.
 */
#include "missions/camera_manager.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engine/render/camera.h"
#include "missions/auto_mobile_color_grading.h"

namespace furrow {

void CameraManager::OnStart() {
    StartRoutine(Begin());
}

Routine CameraManager::Begin() {
    // Sized before the wait, so Cams already has an empty slot for each name while the lookup is
    // pending.
    Cams.assign(camerasName.size(), Ref<Camera>());
    canChangeCamera = true;
    co_await EndOfFrame();
    for (size_t i = 0; i < camerasName.size(); ++i) {
        // Names need not be unique (a HUD button may be called "Camera" too): the first object
        // of that name that carries a camera.
        Camera* cam = nullptr;
        // The walk is not cut short; the test on cam keeps the first match.
        Engine::Current().ForEachObject([&](SceneObject& o) {
            if (!cam && o.Name() == camerasName[i]) cam = o.GetComponent<Camera>();
        });
        if (!cam)
            Log::Warning("CameraManager: no camera named \"" + camerasName[i] + "\"; skipped.");
        Cams[i] = Ref<Camera>(cam);
    }
    ready_ = true;
    Show(CameraID, "start");
}

int CameraManager::CameraCount() const {
    int n = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(Cams.size()); ++i) n += Offered(i) ? 1 : 0;
    return n;
}

// The index must lie within Cams; there is no range check here.
bool CameraManager::Offered(int32_t index) const {
    const Camera* c = Cams[index].Get();
    return c && c->Object().IsActiveInHierarchy();
}

bool CameraManager::Show(int32_t index, const char* caller) {
    // Checked before anything is disabled, so a refused request leaves the current camera
    // rendering.
    if (index < 0 || index >= static_cast<int32_t>(Cams.size()) || !Cams[index]) {
        Log::Warning(std::string("CameraManager ") + caller + ": no camera " +
                     std::to_string(index) + " of " + std::to_string(Cams.size()) + "; skipped.");
        return false;
    }
    for (const Ref<Camera>& ref : Cams) {
        if (Camera* c = ref.Get()) c->SetEnabled(false);
    }
    Cams[index]->SetEnabled(true);
    return true;
}

void CameraManager::NextCam() {
    if (!canChangeCamera) return;
    const int32_t count = static_cast<int32_t>(Cams.size());
    // On to the next entry, past cameras that are there but not offered (missing ones are
    // stepped onto and logged).
    for (int32_t tries = 0; tries < count; ++tries) {
        CameraID = CameraID >= count - 1 ? 0 : CameraID + 1;
        if (!Cams[CameraID] || Offered(CameraID)) break;
    }
    // CameraID has already moved when a missing entry is refused, so the next call steps past it
    // rather than sticking there.
    if (!Show(CameraID, "NextCam")) return;
    if (auto* grading = Cams[CameraID]->GetComponent<AutoMobileColorGrading>())
        grading->SetEnabled(Store().GetInt(keys::kAmplifyColor) == 3);
    Store().Flush();
}

void CameraManager::ActivateCam(int32_t index) {
    Show(index, "ActivateCam");
}

CameraManager* CameraManager::Find() {
    return Engine::Current().FindObjectOfType<CameraManager>();
}

void CameraManager::Register() {
    RegisterType<CameraManager>("CameraManager")
        .Field("Cams", &CameraManager::Cams)
        .Field("camerasName", &CameraManager::camerasName)
        .Field("canChangeCamera", &CameraManager::canChangeCamera)
        .Field("CameraID", &CameraManager::CameraID)
        .Op("NextCam", &CameraManager::NextCam)
        .Op("ActivateCam", &CameraManager::ActivateCam);
}

}  // namespace furrow
