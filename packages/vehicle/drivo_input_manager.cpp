/*
 * Merges keyboard, mouse, touch controls, gamepad and scripted values into one input record per
 * frame. Whichever comes first, the frame callback or a call to Inputs, triggers Refresh; later
 * reads reuse the record until the frame changes or scripted input invalidates it. Refresh first
 * gathers presses and follows the pointer that owns a drag, then fills the record, and finally
 * sends drags and events to the cameras. Smoothing and events run once per frame, even if the
 * values are computed again. Touch controls enter and leave a shared list as they are enabled and
 * disabled.
 */
#include "packages/vehicle/drivo_input_manager.h"

#include <algorithm>

#include "core/engine.h"
#include "core/input.h"
#include "core/time.h"
#include "core/ui.h"
#include "packages/vehicle/drivo_camera_interface.h"
#include "packages/vehicle/drivo_find.h"
#include "packages/vehicle/drivo_scene_manager.h"

namespace furrow {

using namespace Mathf;
namespace {

// The list lives inside the function so that it is constructed on first use, whatever the order in
// which other static objects start up.
std::vector<Ref<Drivo_TouchControl>>& TouchControls() {
    static std::vector<Ref<Drivo_TouchControl>> list;
    return list;
}

std::function<Drivo_GamepadInput()>& GamepadSource() {
    static std::function<Drivo_GamepadInput()> source;
    return source;
}

// Lies apart from kMousePointer so that "nobody drags" and "the mouse drags" stay distinct; other
// values of dragPointer_ are finger ids.
constexpr int kNoPointer = -1000;
constexpr int kMousePointer = -1;

bool Live(TouchPhase p) { return p != TouchPhase::Ended && p != TouchPhase::Canceled; }

}  // namespace

Drivo_Event<> Drivo_InputManager::OnChangeCamera;
Drivo_Event<bool> Drivo_InputManager::OnLookBack;

const std::vector<Ref<Drivo_TouchControl>>& Drivo_TouchControl::AllEnabled() { return TouchControls(); }

void Drivo_TouchControl::OnEnable() {
    auto& list = TouchControls();
    // Entries whose control is gone are dropped here too, so the list does not grow with dead
    // references.
    std::erase_if(list, [](const Ref<Drivo_TouchControl>& r) { return !r; });
    list.push_back(Ref<Drivo_TouchControl>(this));
}

void Drivo_TouchControl::OnDisable() {
    // Refresh skips disabled controls, so a press held at this moment would otherwise stay set.
    pressed_ = false;
    std::erase_if(TouchControls(), [this](const Ref<Drivo_TouchControl>& r) { return !r || r.Get() == this; });
}

Drivo_InputManager* Drivo_InputManager::Find() { return Drivo_FindSingle<Drivo_InputManager>(); }

// Creates the manager on first need, so callers get a reference without checking; Find is the
// variant that may return null.
Drivo_InputManager& Drivo_InputManager::Instance() {
    if (Drivo_InputManager* found = Find()) return *found;
    SceneObject* o = Engine::Current().CreateObject("Drivo_InputManager");
    return *o->AddComponent<Drivo_InputManager>();
}

void Drivo_InputManager::SetGamepadSource(std::function<Drivo_GamepadInput()> source) {
    GamepadSource() = std::move(source);
}

const Drivo_Inputs& Drivo_InputManager::Inputs() {
    if (refreshedFrame_ != Time::FrameCount()) Refresh();
    return inputs;
}

void Drivo_InputManager::OnFrame() {
    // Refreshing even when nobody reads the record keeps the camera and look-back events coming.
    // The frame check avoids repeating work an earlier reader has done.
    if (refreshedFrame_ != Time::FrameCount()) Refresh();
}

// Scripted values replace the other sources for pedals, steering and handbrake until
// ClearScriptedInput. Orbit, scroll and the camera events still come from the devices.
void Drivo_InputManager::SetScriptedInput(float throttle, float steer, float brake, float handbrake) {
    scripted_ = true;
    scriptedThrottle_ = Clamp(throttle, -1, 1);
    scriptedSteer_ = Clamp(steer, -1, 1);
    scriptedBrake_ = Clamp(brake, -1, 1);
    scriptedHandbrake_ = Clamp(handbrake, -1, 1);
    refreshedFrame_ = -1;  // seen by the next read, even within this frame
}

void Drivo_InputManager::ClearScriptedInput() {
    scripted_ = false;
    refreshedFrame_ = -1;
}

// Switches the active camera directly, without raising OnChangeCamera, so subscribers to that
// event are not told.
void Drivo_InputManager::ChangeCamera() {
    if (Drivo_SceneManager* m = Drivo_SceneManager::Find()) {
        if (Drivo_CameraInterface* cam = m->ActiveCamera()) cam->ChangeCamera();
    }
}

void Drivo_InputManager::Refresh() {
    // A second read in the same frame (after SetScriptedInput) refreshes the values only.
    const bool newFrame = eventsFrame_ != Time::FrameCount();
    // Both stamps are set before anything is raised, so a handler that calls Inputs gets the
    // finished record instead of entering Refresh again.
    refreshedFrame_ = eventsFrame_ = Time::FrameCount();
    Engine& engine = Engine::Current();
    const InputState& in = engine.InputData();
    const float dt = engine.TimeData().frameDelta;

    // Touch and mouse presses on the on-screen controls.
    bool touchThrottle = false, touchBrake = false, touchLeft = false, touchRight = false;
    bool touchHandbrake = false, touchCamera = false, touchLookBack = false;
    Vec2 drag;
    bool dragging = false;
    const bool mouseHeld = in.GetKey(Key::Mouse0);
    for (const Ref<Drivo_TouchControl>& ref : Drivo_TouchControl::AllEnabled()) {
        Drivo_TouchControl* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        Rect r = ui::ScreenRect(c->Object());
        bool pressed = false;
        // A control without area cannot be pressed. Otherwise one live touch inside it, or the
        // held mouse button over it, is enough.
        if (r.width > 0 && r.height > 0) {
            for (const Touch& t : in.Touches()) pressed = pressed || (Live(t.phase) && r.Contains(t.position));
            pressed = pressed || (mouseHeld && r.Contains(in.PointerPosition()));
        }
        if (c->type == Drivo_TouchType::Drag) {
            // A drag belongs to the pointer that began it on the area, wherever it moves after.
            // A press on a button, slider or panel drawn over the area is the UI's, not a drag.
            auto startsHere = [&](Vec2 at) {
                if (!r.Contains(at)) return false;
                SceneObject* hit = ui::HitTest(engine, at);
                return !hit || hit->GetTransform().IsChildOf(c->GetTransform());
            };
            // Only a free drag slot can be claimed, so a second finger landing later does not take
            // over a running drag. Touches are tried before the mouse.
            if (dragPointer_ == kNoPointer && r.width > 0) {
                for (const Touch& t : in.Touches()) {
                    if (t.phase == TouchPhase::Began && startsHere(t.position)) dragPointer_ = t.fingerId;
                }
                if (dragPointer_ == kNoPointer && in.GetKeyDown(Key::Mouse0) && startsHere(in.PointerPosition()))
                    dragPointer_ = kMousePointer;
            }
            // A drag control shows as pressed while a pointer owns the drag, even after that
            // pointer has left its rectangle.
            c->pressed_ = dragPointer_ != kNoPointer;
            continue;
        }
        c->pressed_ = pressed;
        switch (c->type) {
            case Drivo_TouchType::Throttle: touchThrottle |= pressed; break;
            case Drivo_TouchType::Brake: touchBrake |= pressed; break;
            case Drivo_TouchType::Left: touchLeft |= pressed; break;
            case Drivo_TouchType::Right: touchRight |= pressed; break;
            case Drivo_TouchType::Handbrake: touchHandbrake |= pressed; break;
            case Drivo_TouchType::Camera: touchCamera |= pressed; break;
            case Drivo_TouchType::LookBack: touchLookBack |= pressed; break;
            case Drivo_TouchType::Drag: break;
        }
    }
    if (dragPointer_ == kMousePointer) {
        if (mouseHeld) {
            dragging = true;
            // Multiplying by 10 turns the axis back into pixels, the unit touches report: a move
            // of 5 pixels reads 0.5 and gives 5.
            drag = {in.GetAxis("Mouse X") * 10.0f, in.GetAxis("Mouse Y") * 10.0f};  // the axes read 0.1 per pixel
        } else {
            dragPointer_ = kNoPointer;
        }
    } else if (dragPointer_ != kNoPointer) {
        // If the finger no longer appears among the touches, found stays false and the drag ends
        // just as it does on Ended or Canceled.
        bool found = false;
        for (const Touch& t : in.Touches()) {
            if (t.fingerId != dragPointer_) continue;
            found = Live(t.phase);
            // The first frame of a touch contributes no movement, since the drag only starts
            // there.
            if (found && t.phase != TouchPhase::Began) drag = t.deltaPosition;
        }
        dragging = found;
        if (!found) dragPointer_ = kNoPointer;
    }
    // The drag may have ended after the controls were visited above, so their pressed state is
    // cleared in a second pass.
    if (dragPointer_ == kNoPointer) {
        for (const Ref<Drivo_TouchControl>& ref : Drivo_TouchControl::AllEnabled()) {
            if (Drivo_TouchControl* c = ref.Get(); c && c->type == Drivo_TouchType::Drag) c->pressed_ = false;
        }
    }

    Drivo_GamepadInput pad;
    if (GamepadSource()) pad = GamepadSource()();
    // A disconnected pad is reset to defaults so that stale stick or button values cannot leak
    // into the record.
    if (!pad.connected) pad = Drivo_GamepadInput{};

    // Pedals and steering: the strongest of the sources; digital steering swings smoothly.
    bool keyThrottle = in.GetKey(Key::W) || in.GetKey(Key::Up) || touchThrottle;
    bool keyBrake = in.GetKey(Key::S) || in.GetKey(Key::Down) || touchBrake;
    // Opposite directions cancel: left and right held together give 0, and the wheel returns to
    // the centre.
    float steerTarget = ((in.GetKey(Key::D) || in.GetKey(Key::Right) || touchRight) ? 1.0f : 0.0f) -
                        ((in.GetKey(Key::A) || in.GetKey(Key::Left) || touchLeft) ? 1.0f : 0.0f);
    // Limits how far key steering moves per frame, and doubles the rate when centring. With
    // steerSpeed 3 and dt 0.02 it moves 0.06 towards a side but 0.12 back to zero. Doing this on a
    // repeated read would advance the steering twice in one frame.
    if (newFrame) keySteer_ = MoveTowards(keySteer_, steerTarget, steerSpeed * dt * (steerTarget == 0 ? 2.0f : 1.0f));

    if (scripted_) {
        inputs.throttleInput = std::max(scriptedThrottle_, 0.0f);
        // Negative scripted throttle acts as braking: throttle -0.6 with brake 0.2 gives throttle
        // 0 and brake 0.6.
        inputs.brakeInput = std::max({scriptedBrake_, -scriptedThrottle_, 0.0f});
        inputs.steerInput = scriptedSteer_;
        inputs.handbrakeInput = std::max(scriptedHandbrake_, 0.0f);
    } else {
        inputs.throttleInput = std::max(keyThrottle ? 1.0f : 0.0f, Clamp01(pad.throttle));
        inputs.brakeInput = std::max(keyBrake ? 1.0f : 0.0f, Clamp01(pad.brake));
        float padSteer = Clamp(pad.steer, -1, 1);
        // The larger deflection wins with its sign kept: pad 0.4 against keys at -1 gives -1. On a
        // tie the key value is used.
        inputs.steerInput = std::fabs(padSteer) > std::fabs(keySteer_) ? padSteer : keySteer_;
        inputs.handbrakeInput = (in.GetKey(Key::Space) || touchHandbrake || pad.handbrake) ? 1.0f : 0.0f;
    }

    Drivo_CameraInterface* camera = nullptr;
    if (dragging && dragToCamera) {
        if (Drivo_SceneManager* m = Drivo_SceneManager::Find()) camera = m->ActiveCamera();
    }
    inputs.orbitX = 0;
    inputs.orbitY = 0;
    // A drag goes either to the active camera or into the orbit values, not both. Without an
    // active camera it falls back to the record even when dragToCamera is on.
    if (dragging && !camera) {
        inputs.orbitX = drag.x * dragSensitivity;
        inputs.orbitY = drag.y * dragSensitivity;
    }
    // Stick orbit is a rate, so it is scaled by time: full deflection at speed 120 with dt 0.02
    // adds 2.4. Drag is already a per-frame amount and takes no dt.
    inputs.orbitX += Clamp(pad.orbit.x, -1, 1) * gamepadOrbitSpeed * dt;
    inputs.orbitY += Clamp(pad.orbit.y, -1, 1) * gamepadOrbitSpeed * dt;
    inputs.scroll = {0, in.GetAxis("Mouse ScrollWheel")};

    // Everything below has effects outside the record and must not happen twice in a frame.
    if (!newFrame) return;
    if (camera && (drag.x != 0 || drag.y != 0)) camera->OnDrag(drag.x, drag.y);

    // Events last, once the record is complete: a handler may read it.
    bool cameraNow = touchCamera || pad.changeCamera;
    // The key reports its own press edge, but touch and pad report a held state, so cameraHeld_
    // turns that into one event per press.
    bool cameraPressed = in.GetKeyDown(Key::C) || (cameraNow && !cameraHeld_);
    cameraHeld_ = cameraNow;
    bool lookNow = in.GetKey(Key::B) || touchLookBack || pad.lookBack;
    if (cameraPressed) OnChangeCamera.Raise();
    // Look-back is reported on both press and release, and only on a change. The new state is
    // stored before handlers run.
    if (lookNow != lookBack_) {
        lookBack_ = lookNow;
        OnLookBack.Raise(lookNow);
    }
}

void Drivo_InputManager::Register() {
    RegisterType<Drivo_TouchControl>("Drivo_TouchControl").Field("type", &Drivo_TouchControl::type);
    RegisterType<Drivo_InputManager>("Drivo_InputManager")
        .Field("inputs", &Drivo_InputManager::inputs)
        .Field("steerSpeed", &Drivo_InputManager::steerSpeed)
        .Field("dragToCamera", &Drivo_InputManager::dragToCamera)
        .Field("dragSensitivity", &Drivo_InputManager::dragSensitivity)
        .Field("gamepadOrbitSpeed", &Drivo_InputManager::gamepadOrbitSpeed)
        .Op("ChangeCamera", &Drivo_InputManager::ChangeCamera)
        .Op("ClearScriptedInput", &Drivo_InputManager::ClearScriptedInput);
}

}  // namespace furrow
