// DriveWatch: the success panel's Replay. The drive just finished is played again from its
// recorded poses, in place: a drawn copy of the tractor (and trailer) moves along them while the
// parked ones are hidden, seen in turn from the cinematic orbit and from the fixed roadside
// spot, each for `viewSeconds`. Escape, Back or the end of the drive returns to the panel as it
// was.
//
// Playing poses rather than simulating the drive again keeps the level as it ended: nothing is
// reloaded, rated, paid or stored a second time, and the panel's state stays untouched under it.
// Play does nothing unless the level passed, a scene change has not been chosen, and the drive's
// poses are at hand.
#pragma once
#include <memory>
#include <vector>

#include "core/script.h"

namespace furrow {

class Camera;
class GhostTrack;
class MeshRenderer;
namespace vehicle {
class FixedCamera;
}  // namespace vehicle

class DriveWatch : public Script {
public:
    Ref<SceneObject> finishPanel;  // hidden while the replay plays
    Ref<SceneObject> watchPanel;   // shown while it plays (a hint and a Back button)
    float viewSeconds = 6;
    float fieldOfView = 45;

    void Play();
    void Back();
    bool IsWatching() const { return watching_; }
    // Seconds of the drive shown so far.
    float WatchTime() const { return time_; }
    // 0 the cinematic view, 1 the fixed one; -1 when not watching.
    int View() const { return watching_ ? view_ : -1; }
    SceneObject* TractorCopy() const { return tractor_.Get(); }
    Camera* WatchCamera() const;

    void OnFrame() override;
    void OnAfterFrame() override;
    void OnDisable() override;
    static void Register();

private:
    void End();
    void ShowView(int view);
    void Place();

    bool watching_ = false;
    bool pending_ = false;
    int view_ = 0;
    float time_ = 0;
    bool fixedTracked_ = false;
    std::shared_ptr<const GhostTrack> track_;
    Ref<SceneObject> tractor_;
    Ref<SceneObject> trailer_;
    Ref<SceneObject> camera_;
    Ref<vehicle::FixedCamera> fixed_;
    std::vector<Ref<MeshRenderer>> hidden_;
    std::vector<Ref<Camera>> stopped_;
};

}  // namespace furrow
