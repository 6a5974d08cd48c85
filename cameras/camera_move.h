// CameraMove: an orbit camera around a target, turned by one-finger drags, a held mouse button
// and the two-finger pointer axes, zoomed by the mouse wheel and two-finger pinches. DragCamera
// switches the scene's orbit camera ("Camera-4-Orbit") on and off from a control.
#pragma once
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class CameraMove : public Script {
public:
    Ref<SceneObject> target;
    float distance = 1.5f;
    int32_t cameraSpeed = 5;
    float xSpeed = 175;
    float ySpeed = 75;
    float pinchSpeed = 0;
    int32_t yMinLimit = 10;
    int32_t yMaxLimit = 80;
    float minDistance = 0.5f;
    float maxDistance = 1.5f;
    bool canDrag = false;
    bool isGarage = false;
    float newXValue = -15;
    float yOffset = 0;

    void OnStart() override;
    void OnFrame() override;
    float Heading() const { return x; }
    float Pitch() const { return y; }
    static void Register();

private:
    Routine StartUp();
    void Pinch();

    float lastDist = 0;
    float curDist = 0;
    float x = 0;
    float y = 0;
    // A pinch is under way: the first frame of a new gesture only takes the finger distance, so
    // the previous gesture's last distance never decides this one's first step.
    bool pinching_ = false;
    // The drag began on a UI control, which it works instead of turning the view.
    bool touchOnControl_ = false;
    bool mouseOnControl_ = false;
};

class DragCamera : public Script {
public:
    Ref<CameraMove> cm;

    void OnStart() override;
    void EnableDrag(bool state);
    static void Register();

private:
    Routine FindCamera();
};

}  // namespace furrow
