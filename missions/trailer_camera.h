// TrailerCamera: a zone by the trailer. When the player's vehicle arrives the scene is shown from
// the zone's camera (`cameraIndex` of the CameraManager; placed at `viewPoint` first when one is
// set, so levels with their own starts share one hitch camera; it is put there as the level
// starts too, for the camera switch), camera switching is locked, the
// checkpoint group appears and the help arrow is removed; when the vehicle's last collider has
// left, camera 0 comes back and switching is free again. A vehicle of several colliders arrives
// and leaves once. A disabled zone does nothing.
#pragma once
#include "core/scene_object.h"
#include "core/script.h"
#include "missions/body_zone.h"

namespace furrow {

class CameraManager;

class TrailerCamera : public Script {
public:
    Ref<CameraManager> manager;  // found on the first frame when unset
    int32_t cameraIndex = 1;
    Ref<SceneObject> viewPoint;  // where the zone's camera stands and looks; unset: where it is
    Ref<SceneObject> helpArrow;
    Ref<SceneObject> checkPoints;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    bool HasPlayerInside() const { return zone_.BodyCount() > 0; }
    static void Register();

private:
    CameraManager* Manager();
    void PlaceCamera(CameraManager& m);
    Routine PlaceWhenReady();
    BodyZone zone_;
    bool warned_ = false;
};

}  // namespace furrow
