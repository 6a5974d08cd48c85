/*
 * Small scripts that each keep a little state between engine callbacks. Two of them look up the
 * main camera once at start and then work from it every frame: one ties its far distance to a
 * slider, the other turns its object towards it. The button-driven mover only records the held
 * direction in its button handlers and applies it in the physics step. The exit question reads its
 * key during the frame but acts after it, once other scripts have had their turn.
 */
#include "cameras/free_cameras.h"

#include <cmath>
#include <cstdio>

#include "core/engine.h"
#include "core/input.h"
#include "core/time.h"
#include "engine/render/camera.h"

namespace furrow {

// ---- CameraView

void CameraView::OnStart() {
    Camera* cam = Camera::Main();
    mainCamera = Ref<Camera>(cam);
    Slider* slider = viewDistanceSlider.Get();
    if (!cam || !slider) return;
    slider->minValue = minViewDistance;
    slider->maxValue = maxViewDistance;
    slider->SetValueWithoutNotify(cam->farClip);
    // Read back from the slider rather than copied from farClip: if the slider holds a different
    // value, OnFrame must not take that difference for a move by the player and overwrite the far
    // distance.
    shownValue_ = slider->Value();
}

void CameraView::OnFrame() {
    Camera* cam = mainCamera.Get();
    Slider* slider = viewDistanceSlider.Get();
    if (!cam || !slider) return;
    if (slider->Value() != shownValue_) {
        shownValue_ = slider->Value();
        cam->farClip = shownValue_;
    }
    if (Text* label = viewDistanceText.Get()) {
        char buffer[32];
        // The label shows the camera's distance, not the slider's value, so the two can differ
        // until the slider is first moved.
        std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(cam->farClip));
        label->text = buffer;
    }
}

void CameraView::Register() {
    RegisterType<CameraView>("CameraView")
        .Field("viewDistanceSlider", &CameraView::viewDistanceSlider)
        .Field("viewDistanceText", &CameraView::viewDistanceText)
        .Field("minViewDistance", &CameraView::minViewDistance)
        .Field("maxViewDistance", &CameraView::maxViewDistance);
}

// ---- CameraScript

void CameraScript::OnStart() {
    Vec3 e = GetTransform().EulerAngles();
    // The angles are kept as running totals, so turning never has to read Euler angles back from
    // the rotation. Roll is dropped here and stays 0 in every later turn.
    m_totalXAngleDeg = e.x;
    m_totalYAngleDeg = e.y;
    GetTransform().SetRotation(Quat::Euler(e.x, e.y, 0));
}

void CameraScript::OnPhysicsStep() {
    float dt = Time::FixedDelta();
    Transform& t = GetTransform();
    switch (m_move) {
        case Move::None:
            break;
        case Move::Forward:
            // Forward includes the pitch, so a camera looking down also sinks as it advances.
            t.SetPosition(t.Position() + t.Forward() * speed * dt);
            break;
        case Move::Backward:
            t.SetPosition(t.Position() - t.Forward() * speed * dt);
            break;
        case Move::Left:
        case Move::Right:
            // At 100 degrees per second a quarter turn takes 0.9 s. The total is not wrapped, so
            // Heading can pass 360 or go below 0.
            m_totalYAngleDeg += (m_move == Move::Left ? -dt : dt) * angularSpeed;
            t.SetRotation(Quat::Euler(m_totalXAngleDeg, m_totalYAngleDeg, 0));
            break;
    }
}

void CameraScript::Register() {
    RegisterType<CameraScript>("CameraScript")
        .Field("speed", &CameraScript::speed)
        .Field("angularSpeed", &CameraScript::angularSpeed)
        .Op("OnBtnForwDown", &CameraScript::OnBtnForwDown)
        .Op("OnBtnBackDown", &CameraScript::OnBtnBackDown)
        .Op("OnBtnLeftDown", &CameraScript::OnBtnLeftDown)
        .Op("OnBtnRightDown", &CameraScript::OnBtnRightDown)
        .Op("BtnStop", &CameraScript::BtnStop);
}

// ---- GameControl

void GameControl::OnFrame() {
    pressed_ = Input::GetKeyDown(Key::Escape);
}

void GameControl::OnAfterFrame() {
    SceneObject* panel = exitPanel.Get();
    bool active = panel && panel->IsActiveSelf();
    // The panel as this frame began is the one left after the last frame; a change since then on
    // the press frame means its own script has answered the key already.
    if (pressed_ && panel && active == panelWasActive_) {
        panel->SetActive(!active);
        active = !active;
    }
    pressed_ = false;
    // Stored after this script's own toggle, so the next press is compared with the state really
    // left behind. Example: the panel was closed and another script opens it on the press; active
    // is then true against a stored false, and the panel stays open.
    panelWasActive_ = active;
}

void GameControl::Register() {
    RegisterType<GameControl>("GameControl").Field("exitPanel", &GameControl::exitPanel);
}

// ---- Billboard

void Billboard::OnStart() {
    // Looked up only here, so a billboard started without a main camera never turns.
    if (Camera* cam = Camera::Main()) camTransform = Ref<SceneObject>(&cam->Object());
}

void Billboard::OnFrame() {
    SceneObject* cam = camTransform.Get();
    if (!cam) return;
    Vec3 d = cam->GetTransform().Position() - GetTransform().Position();
    // Without the height difference the object stays upright. A camera straight above or below
    // leaves no direction to face, and the last rotation is kept.
    d.y = 0;
    if (d.LengthSquared() < 1e-8f) return;
    GetTransform().SetRotation(Quat::LookRotation(d));
}

void Billboard::Register() {
    RegisterType<Billboard>("Billboard");
}

}  // namespace furrow
