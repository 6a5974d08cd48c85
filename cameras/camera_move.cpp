/*
 * Orbits a camera around a target from two angles and a distance that input changes and limits
 * keep in range. OnStart() takes the angles from the scene, and StartUp() then finds the player
 * and sets the opening heading. On each frame the drags, pinch and wheel are added up first and
 * the camera is placed from the result, so input shows in the frame it arrives. The second script
 * finds such a camera and gates it through its canDrag flag.
 */
#include "cameras/camera_move.h"

#include <algorithm>

#include "core/engine.h"
#include "core/input.h"
#include "core/ui.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"

namespace furrow {

namespace {
// A press on a button, slider, toggle or dropdown works that control; it does not turn the view.
bool OnControl(Vec2 screenPoint) {
    // The hit may be a label or picture inside a control, so the walk goes up through the parents
    // until a Selectable is found or the root is passed.
    for (SceneObject* o = ui::HitTest(Engine::Current(), screenPoint); o;) {
        if (o->GetComponent<Selectable>()) return true;
        Transform* parent = o->GetTransform().Parent();
        o = parent ? &parent->Object() : nullptr;
    }
    return false;
}
}  // namespace

void CameraMove::OnStart() {
    Vec3 e = GetTransform().EulerAngles();
    // Heading is the turn about the y axis and pitch the turn about x, so the two are crossed over
    // here.
    x = e.y;
    y = e.x;
    if (RigidBody* body = GetComponent<RigidBody>()) body->freezeRotation = true;
    StartRoutine(StartUp());
}

Routine CameraMove::StartUp() {
    co_await Seconds(0.3f);
    if (!isGarage) {
        if (SceneObject* player = Engine::Current().FindWithTag("Player"))
            target = Ref<SceneObject>(player);
    }
    // Replaces the heading taken in OnStart(), in the garage too.
    x = newXValue;
}

void CameraMove::Pinch() {
    int count = Input::TouchCount();
    if (count < 2) {
        pinching_ = false;
        return;
    }
    Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
    bool moving = a.phase == TouchPhase::Moved || b.phase == TouchPhase::Moved;
    bool fresh = !pinching_ || a.phase == TouchPhase::Began || b.phase == TouchPhase::Began;
    curDist = (a.position - b.position).Length();
    if (fresh) {
        pinching_ = true;
        lastDist = curDist;
        return;
    }
    if (!moving) return;
    // Two fingers moving side by side by the same step cancel out and give 0; deltas of (5, 0) and
    // (-5, 0) differ by 10, so the step equals pinchSpeed.
    float s = (a.deltaPosition - b.deltaPosition).Length() * pinchSpeed / 10.0f;
    distance += curDist > lastDist ? s : -s;
    // Limited at once: a pinch must never bring the camera nearer than its minimum, not even for
    // the frame in which it happens.
    distance = std::clamp(distance, minDistance, std::max(minDistance, maxDistance));
    lastDist = curDist;
}

void CameraMove::OnFrame() {
    Transform* goalOf = target.Get() ? &target.Get()->GetTransform() : nullptr;
    if (!canDrag || !goalOf || !GetComponent<Camera>()) return;
    float hi = std::max(minDistance, maxDistance);
    distance =
        std::clamp(distance + Input::GetAxis("Mouse ScrollWheel") * distance, minDistance, hi);
    int count = Input::TouchCount();
    if (count == 1) {
        Touch t = Input::GetTouch(0);
        if (t.phase == TouchPhase::Began) touchOnControl_ = OnControl(t.position);
        if (t.phase == TouchPhase::Moved && !touchOnControl_) {
            // With xSpeed 175 a drag of 10 pixels turns the view 10 * 175 * 0.02 = 35 degrees; a
            // mouse axis of 1, times 10, gives the same below.
            x += t.deltaPosition.x * xSpeed * 0.02f;
            y -= t.deltaPosition.y * ySpeed * 0.02f;
        }
    }
    // Called for any finger count, since fewer than two fingers is what ends a pinch.
    Pinch();
    // The pointer axes turn the view under two fingers.
    if (count == 2) {
        x += Input::GetAxis("Mouse X") * xSpeed * 0.02f;
        y -= Input::GetAxis("Mouse Y") * ySpeed * 0.02f;
    }
    // On a desktop a held mouse button drags like one finger: the axes are a tenth of the pixels
    // moved, so they are scaled back to pixels.
    if (Input::GetKeyDown(Key::Mouse0)) mouseOnControl_ = OnControl(Input::PointerPosition());
    if (count == 0 && Input::GetKey(Key::Mouse0) && !mouseOnControl_) {
        x += Input::GetAxis("Mouse X") * 10 * xSpeed * 0.02f;
        y -= Input::GetAxis("Mouse Y") * 10 * ySpeed * 0.02f;
    }
    if (y < -360) y += 360;
    if (y > 360) y -= 360;
    y = std::clamp(y, static_cast<float>(yMinLimit),
                   static_cast<float>(std::max(yMinLimit, yMaxLimit)));
    Quat r = Quat::Euler(y, x, 0);
    Vec3 goal = r * Vec3{0, 0, -distance} + goalOf->Position() + Vec3{0, yOffset, 0};
    // An integer speed clamps to 0, which leaves the camera where it is, or to 1, which puts it on
    // the goal at once.
    float t = std::clamp(static_cast<float>(cameraSpeed), 0.0f, 1.0f);
    Transform& self = GetTransform();
    self.SetPosition(self.Position() + (goal - self.Position()) * t);
    self.SetRotation(r);
}

void CameraMove::Register() {
    RegisterType<CameraMove>("CameraMove")
        .Field("target", &CameraMove::target)
        .Field("distance", &CameraMove::distance)
        .Field("cameraSpeed", &CameraMove::cameraSpeed)
        .Field("xSpeed", &CameraMove::xSpeed)
        .Field("ySpeed", &CameraMove::ySpeed)
        .Field("pinchSpeed", &CameraMove::pinchSpeed)
        .Field("yMinLimit", &CameraMove::yMinLimit)
        .Field("yMaxLimit", &CameraMove::yMaxLimit)
        .Field("minDistance", &CameraMove::minDistance)
        .Field("maxDistance", &CameraMove::maxDistance)
        .Field("canDrag", &CameraMove::canDrag)
        .Field("isGarage", &CameraMove::isGarage)
        .Field("newXValue", &CameraMove::newXValue)
        .Field("yOffset", &CameraMove::yOffset);
}

void DragCamera::OnStart() {
    StartRoutine(FindCamera());
}

Routine DragCamera::FindCamera() {
    co_await EndOfFrame();
    // A camera set in the scene is kept. If neither it nor the lookup gives one, the script turns
    // itself off and EnableDrag() does nothing.
    if (!cm.Get()) {
        if (SceneObject* orbit = Engine::Current().FindByName("Camera-4-Orbit"))
            cm = Ref<CameraMove>(orbit->GetComponent<CameraMove>());
    }
    if (!cm.Get()) SetEnabled(false);
}

void DragCamera::EnableDrag(bool state) {
    if (CameraMove* c = cm.Get()) c->canDrag = state;
}

void DragCamera::Register() {
    RegisterType<DragCamera>("DragCamera")
        .Field("cm", &DragCamera::cm)
        .Op("EnableDrag", &DragCamera::EnableDrag);
}

}  // namespace furrow
