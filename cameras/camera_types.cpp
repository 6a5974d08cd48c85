#include "cameras/camera_types.h"

#include "cameras/camera_move.h"
#include "cameras/drivo_camera.h"
#include "cameras/free_cameras.h"

namespace furrow {

void RegisterCameraTypes() {
    Drivo_Camera::Register();
    CameraMove::Register();
    DragCamera::Register();
    CameraView::Register();
    CameraScript::Register();
    GameControl::Register();
    Billboard::Register();
}

}  // namespace furrow
