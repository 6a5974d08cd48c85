/*
 * Replays a passed drive by moving drawn copies of the vehicles along recorded poses while the
 * parked ones are hidden. Play builds the copies, switches off renderers and screen cameras and
 * remembers them in hidden_ and stopped_; OnFrame then advances time_, places the copies and
 * alternates the view, and OnAfterFrame sets the field of view. Escape, Back, the end of the track
 * and disabling the script all lead to End, which undoes Play from those lists. A change made in
 * Play needs its counterpart in End.
 */
#include "missions/drive_watch.h"

#include <algorithm>

#include "core/engine.h"
#include "core/input.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "missions/ghost_driver.h"
#include "missions/ghost_track.h"
#include "missions/parking_manager.h"
#include "missions/success.h"
#include "packages/vehicle/camera_rigs.h"

namespace furrow {
namespace {

// Records just the renderers it turns off itself, so those already disabled before the replay are
// not in the list and stay off when End restores it.
void Hide(SceneObject* o, std::vector<Ref<MeshRenderer>>& hidden) {
    if (!o) return;
    for (MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>()) {
        if (!r->IsEnabled()) continue;
        r->SetEnabled(false);
        hidden.emplace_back(r);
    }
}

}  // namespace

Camera* DriveWatch::WatchCamera() const {
    SceneObject* o = camera_.Get();
    return o ? o->GetComponent<Camera>() : nullptr;
}

void DriveWatch::Play() {
    if (watching_) return;
    pending_ = false;
    ParkingManager* manager = ParkingManager::Find();
    if (!manager || manager->GetOutcome() != ParkingManager::Outcome::Passed) return;
    Success* success = manager->success.Get();
    if (success && success->IsLeaving()) return;
    track_ = GhostTracks::LastDrive();
    // The drive is handed over at the start of the frame after the outcome: a press before
    // that plays as soon as it is there.
    pending_ = !track_;
    // A track without poses leaves pending_ false and is given up here, while a missing track is
    // tried again by OnFrame.
    if (!track_ || track_->Empty()) return;
    SceneObject* player = PlayerTractorObject();
    if (!player) return;

    // The copies first: they are made from what the parked vehicle draws.
    tractor_ = Ref<SceneObject>(BuildDrawnCopy(player->GetTransform(), "ReplayTractor", 1, {}));
    SceneObject* trailer = PlayerTrailerObject();
    bool drawsTrailer = false;
    // One pose with a trailer is enough to need a copy. With none, no copy is made and the parked
    // trailer stays visible.
    for (const GhostPose& p : track_->poses) drawsTrailer = drawsTrailer || p.hasTrailer;
    if (trailer && drawsTrailer)
        trailer_ =
            Ref<SceneObject>(BuildDrawnCopy(trailer->GetTransform(), "ReplayTrailer", 1, {}));
    if (!tractor_) return;
    watching_ = true;
    time_ = 0;
    Hide(player, hidden_);
    if (trailer_) Hide(trailer, hidden_);
    if (GhostDriver* ghost = GhostDriver::Find()) ghost->SetHidden(true);
    // The views that draw to the screen rest while the replay has it.
    for (const Ref<Camera>& c : Camera::AllEnabled()) {
        Camera* cam = c.Get();
        if (cam && !cam->targetTexture) stopped_.push_back(c);
    }
    // The cameras go off in a second loop, so the enabled set is not changed while it is being
    // walked. ReplayCamera is created afterwards and so is not among them.
    for (const Ref<Camera>& c : stopped_)
        if (Camera* cam = c.Get()) cam->SetEnabled(false);
    SceneObject* view = Engine::Current().CreateObject("ReplayCamera");
    Camera* cam = view->AddComponent<Camera>();
    cam->fieldOfView = fieldOfView;
    cam->depth = 100;
    camera_ = Ref<SceneObject>(view);
    vehicle::SetRigSubject(tractor_.Get());
    fixed_ = Ref<vehicle::FixedCamera>(&vehicle::FixedCamera::Instance());
    fixedTracked_ = fixed_->canTrackNow;
    if (SceneObject* p = finishPanel.Get()) p->SetActive(false);
    if (SceneObject* p = watchPanel.Get()) p->SetActive(true);
    Place();
    // view_ may still be 0 from its initial value or the last replay; -1 makes ShowView(0) attach
    // the new camera rather than return early.
    view_ = -1;
    ShowView(0);
}

void DriveWatch::ShowView(int view) {
    if (view == view_) return;
    view_ = view;
    SceneObject* o = camera_.Get();
    if (!o) return;
    Transform* anchor = nullptr;
    if (view == 0) {
        anchor = &vehicle::CinematicCamera::Instance().Pivot();
    } else {
        vehicle::FixedCamera* fixed = fixed_.Get();
        if (!fixed) return;
        fixed->canTrackNow = true;
        fixed->ChangePosition();
        anchor = &fixed->GetTransform();
    }
    // Parented with no offset, the camera takes its place and direction from the rig from here on.
    o->GetTransform().SetParent(anchor, false);
    o->GetTransform().SetLocalPosition({});
    o->GetTransform().SetLocalRotation(Quat::Identity());
}

void DriveWatch::Place() {
    GhostPose pose;
    if (!track_ || !track_->PoseAt(time_, pose)) return;
    if (SceneObject* t = tractor_.Get())
        t->GetTransform().SetPositionAndRotation(pose.tractorPosition, pose.tractorRotation);
    if (SceneObject* t = trailer_.Get()) {
        t->SetActive(pose.hasTrailer);
        t->GetTransform().SetPositionAndRotation(pose.trailerPosition, pose.trailerRotation);
    }
}

void DriveWatch::OnFrame() {
    if (pending_) Play();
    if (!watching_) return;
    if (Input::GetKeyDown(Key::Escape)) {
        End();
        return;
    }
    // The level stands frozen under its panel (time scale 0): the replay runs on the wall clock.
    time_ += std::min(Time::UnscaledDelta(), 1.0f / 3);
    // A moment on the parked tractor after the last pose, then back to the panel.
    if (time_ > track_->Duration() + 1) {
        End();
        return;
    }
    Place();
    // With the default 6 seconds, 7 s gives 1, the fixed view, and 13 s gives 2 % 2 = 0, the
    // cinematic one. Zero or less stays cinematic and avoids the division.
    ShowView(viewSeconds > 0 ? static_cast<int>(time_ / viewSeconds) % 2 : 0);
}

void DriveWatch::OnAfterFrame() {
    if (!watching_) return;
    // The cinematic rig's field of view is copied again each frame, and the fixed view goes back
    // to the script's own value.
    if (Camera* cam = WatchCamera(); cam && view_ == 0)
        cam->fieldOfView = vehicle::CinematicCamera::Instance().TargetFieldOfView();
    else if (cam)
        cam->fieldOfView = fieldOfView;
}

void DriveWatch::Back() {
    if (watching_) End();
}

void DriveWatch::End() {
    watching_ = false;
    pending_ = false;
    // The rigs let go of the copy before it is destroyed below.
    vehicle::SetRigSubject(nullptr);
    if (vehicle::FixedCamera* fixed = fixed_.Get()) fixed->canTrackNow = fixedTracked_;
    Engine& engine = Engine::Current();
    for (Ref<SceneObject>* o : {&tractor_, &trailer_, &camera_}) {
        if (SceneObject* obj = o->Get()) engine.Destroy(obj);
        *o = {};
    }
    for (const Ref<MeshRenderer>& r : hidden_)
        if (MeshRenderer* m = r.Get()) m->SetEnabled(true);
    hidden_.clear();
    for (const Ref<Camera>& c : stopped_)
        if (Camera* cam = c.Get()) cam->SetEnabled(true);
    stopped_.clear();
    if (GhostDriver* ghost = GhostDriver::Find()) ghost->SetHidden(false);
    if (SceneObject* p = watchPanel.Get()) p->SetActive(false);
    if (SceneObject* p = finishPanel.Get()) p->SetActive(true);
    track_.reset();
}

// If the script is disabled in mid-replay, the panel, cameras and parked vehicles still come back.
void DriveWatch::OnDisable() {
    if (watching_) End();
}

void DriveWatch::Register() {
    RegisterType<DriveWatch>("DriveWatch")
        .Field("finishPanel", &DriveWatch::finishPanel)
        .Field("watchPanel", &DriveWatch::watchPanel)
        .Field("viewSeconds", &DriveWatch::viewSeconds)
        .Field("fieldOfView", &DriveWatch::fieldOfView)
        .Op("Play", &DriveWatch::Play)
        .Op("Back", &DriveWatch::Back);
}

}  // namespace furrow
