/*
 * Registers the chase camera's type by calling its own Register().
 */
#include "cameras/camera_types.h"

#include "cameras/drivo_camera.h"

namespace furrow {

void RegisterCameraTypes() {
    Drivo_Camera::Register();
}

}  // namespace furrow
