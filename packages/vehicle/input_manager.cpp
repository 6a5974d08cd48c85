/*
 * Turns keyboard, mouse, touch and pad state into one driving record per frame and raises the
 * press events that go with it. The first read of a frame, through Inputs or OnFrame, runs
 * Refresh: it finds the pressed on-screen controls, follows the pointer that owns a drag, merges
 * the sources, then sends the drag to the camera and raises the events. Of the two frame stamps,
 * SetScriptedInput and ClearScriptedInput reset only the one for values, so a later read in the
 * same frame recomputes the record without repeating the steering swing, camera drag or events.
 */
#include "packages/vehicle/input_manager.h"

#include <algorithm>

#include "core/engine.h"
#include "core/input.h"
#include "core/time.h"
#include "core/ui.h"
#include "packages/vehicle/camera_interface.h"
#include "packages/vehicle/find_single.h"
#include "packages/vehicle/scene_manager.h"

namespace furrow::vehicle {

using namespace Mathf;
namespace {

std::vector<Ref<TouchControl>>& TouchControls() {
    static std::vector<Ref<TouchControl>> list;
    return list;
}

std::function<GamepadInput()>& GamepadSource() {
    static std::function<GamepadInput()> source;
    return source;
}

constexpr int kNoPointer = -1000;
constexpr int kMousePointer = -1;

bool Live(TouchPhase p) {
    return p != TouchPhase::Ended && p != TouchPhase::Canceled;
}

}  // namespace

Event<> InputManager::OnChangeCamera;
Event<> InputManager::OnReset;
Event<bool> InputManager::OnLookBack;

const std::vector<Ref<TouchControl>>& TouchControl::AllEnabled() {
    return TouchControls();
}

void TouchControl::OnEnable() {
    auto& list = TouchControls();
    // Handles of controls that no longer exist are swept whenever a control joins or leaves, so
    // the list does not pile up.
    std::erase_if(list, [](const Ref<TouchControl>& r) { return !r; });
    list.push_back(Ref<TouchControl>(this));
}

void TouchControl::OnDisable() {
    pressed_ = false;
    std::erase_if(TouchControls(),
                  [this](const Ref<TouchControl>& r) { return !r || r.Get() == this; });
}

InputManager* InputManager::Find() {
    return FindSingle<InputManager>();
}

InputManager& InputManager::Instance() {
    // Find gives null both when the scene has no manager and when there is no current engine;
    // creating one needs the engine.
    if (InputManager* found = Find()) return *found;
    SceneObject* o = Engine::Current().CreateObject("InputManager");
    return *o->AddComponent<InputManager>();
}

// An empty function is allowed: Refresh then reads the pad as not connected.
void InputManager::SetGamepadSource(std::function<GamepadInput()> source) {
    GamepadSource() = std::move(source);
}

const Drivo_Inputs& InputManager::Inputs() {
    if (refreshedFrame_ != Time::FrameCount()) Refresh();
    return inputs;
}

void InputManager::OnFrame() {
    if (refreshedFrame_ != Time::FrameCount()) Refresh();
}

void InputManager::SetScriptedInput(float throttle, float steer, float brake, float handbrake) {
    scripted_ = true;
    scriptedThrottle_ = Clamp(throttle, -1, 1);
    scriptedSteer_ = Clamp(steer, -1, 1);
    scriptedBrake_ = Clamp(brake, -1, 1);
    scriptedHandbrake_ = Clamp(handbrake, -1, 1);
    refreshedFrame_ = -1;  // seen by the next read, even within this frame
}

void InputManager::ClearScriptedInput() {
    scripted_ = false;
    refreshedFrame_ = -1;
}

// Calls the active camera directly and does not raise OnChangeCamera itself; without a scene
// manager or camera it does nothing.
void InputManager::ChangeCamera() {
    if (SceneManager* m = SceneManager::Find()) {
        if (CameraInterface* cam = m->ActiveCamera()) cam->ChangeCamera();
    }
}

void InputManager::ResetVehicle() {
    OnReset.Raise();
}

void InputManager::Refresh() {
    // A second read in the same frame (after SetScriptedInput) refreshes the values only.
    const bool newFrame = eventsFrame_ != Time::FrameCount();
    // Stamped before any work, so a camera or handler that calls Inputs during this refresh gets
    // the record instead of starting another one.
    refreshedFrame_ = eventsFrame_ = Time::FrameCount();
    Engine& engine = Engine::Current();
    const InputState& in = engine.InputData();
    const float dt = engine.TimeData().frameDelta;

    // Touch and mouse presses on the on-screen controls.
    bool touchThrottle = false, touchBrake = false, touchLeft = false, touchRight = false;
    bool touchHandbrake = false, touchCamera = false, touchLookBack = false, touchReset = false;
    Vec2 drag;
    bool dragging = false;
    const bool mouseHeld = in.GetKey(Key::Mouse0);
    // Without a pointer down nothing can press a control: their rectangles are not worked out
    // (headless runs and most frames of play).
    const bool anyPointer = mouseHeld || in.GetKeyDown(Key::Mouse0) || !in.Touches().empty();
    for (const Ref<TouchControl>& ref : TouchControl::AllEnabled()) {
        TouchControl* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        // An empty rect fails the size tests below, so without a pointer the control reads as
        // released and no drag can begin.
        Rect r = anyPointer ? ui::ScreenRect(c->Object()) : Rect{};
        bool pressed = false;
        if (r.width > 0 && r.height > 0) {
            for (const Touch& t : in.Touches())
                pressed = pressed || (Live(t.phase) && r.Contains(t.position));
            pressed = pressed || (mouseHeld && r.Contains(in.PointerPosition()));
        }
        if (c->type == TouchType::Drag) {
            // A drag belongs to the pointer that began it on the area, wherever it moves after.
            // A press on a button, slider or panel drawn over the area is the UI's, not a drag.
            auto startsHere = [&](Vec2 at) {
                if (!r.Contains(at)) return false;
                SceneObject* hit = ui::HitTest(engine, at);
                return !hit || hit->GetTransform().IsChildOf(c->GetTransform());
            };
            // Only one drag runs at a time. A finger must begin on the area, so one sliding in
            // from elsewhere is ignored, and the mouse is asked only when no finger took the drag.
            if (dragPointer_ == kNoPointer && r.width > 0) {
                for (const Touch& t : in.Touches()) {
                    if (t.phase == TouchPhase::Began && startsHere(t.position))
                        dragPointer_ = t.fingerId;
                }
                if (dragPointer_ == kNoPointer && in.GetKeyDown(Key::Mouse0) &&
                    startsHere(in.PointerPosition()))
                    dragPointer_ = kMousePointer;
            }
            c->pressed_ = dragPointer_ != kNoPointer;
            continue;
        }
        c->pressed_ = pressed;
        switch (c->type) {
            case TouchType::Throttle:
                touchThrottle |= pressed;
                break;
            case TouchType::Brake:
                touchBrake |= pressed;
                break;
            case TouchType::Left:
                touchLeft |= pressed;
                break;
            case TouchType::Right:
                touchRight |= pressed;
                break;
            case TouchType::Handbrake:
                touchHandbrake |= pressed;
                break;
            case TouchType::Camera:
                touchCamera |= pressed;
                break;
            case TouchType::LookBack:
                touchLookBack |= pressed;
                break;
            case TouchType::Reset:
                touchReset |= pressed;
                break;
            case TouchType::Drag:
                break;
        }
    }
    if (dragPointer_ == kMousePointer) {
        if (mouseHeld) {
            dragging = true;
            drag = {in.GetAxis("Mouse X") * 10.0f,
                    in.GetAxis("Mouse Y") * 10.0f};  // the axes read 0.1 per pixel
        } else {
            dragPointer_ = kNoPointer;
        }
    } else if (dragPointer_ != kNoPointer) {
        bool found = false;
        for (const Touch& t : in.Touches()) {
            if (t.fingerId != dragPointer_) continue;
            // A finger that ended, was canceled or is missing from the list leaves found false,
            // which frees the drag for the next pointer.
            found = Live(t.phase);
            if (found && t.phase != TouchPhase::Began) drag = t.deltaPosition;
        }
        dragging = found;
        if (!found) dragPointer_ = kNoPointer;
    }
    // The controls were marked before the release was seen above; without this pass they would
    // still read as dragged in the frame the drag ends.
    if (dragPointer_ == kNoPointer) {
        for (const Ref<TouchControl>& ref : TouchControl::AllEnabled()) {
            if (TouchControl* c = ref.Get(); c && c->type == TouchType::Drag) c->pressed_ = false;
        }
    }

    GamepadInput pad;
    if (GamepadSource()) pad = GamepadSource()();
    // A disconnected pad may still carry old values; the reset keeps them out of the merge.
    if (!pad.connected) pad = GamepadInput{};

    // Pedals and steering: the strongest of the sources; digital steering swings smoothly.
    bool keyThrottle = in.GetKey(Key::W) || in.GetKey(Key::Up) || touchThrottle;
    bool keyBrake = in.GetKey(Key::S) || in.GetKey(Key::Down) || touchBrake;
    // Left and right held together cancel to 0.
    float steerTarget = ((in.GetKey(Key::D) || in.GetKey(Key::Right) || touchRight) ? 1.0f : 0.0f) -
                        ((in.GetKey(Key::A) || in.GetKey(Key::Left) || touchLeft) ? 1.0f : 0.0f);
    // A second refresh in the same frame must not swing again. With steerSpeed 4 and a 0.02 s
    // frame the value moves 0.08, so full steer takes about 0.25 s from centre; a target of 0
    // doubles the rate, returning in about 0.125 s.
    if (newFrame)
        keySteer_ =
            MoveTowards(keySteer_, steerTarget, steerSpeed * dt * (steerTarget == 0 ? 2.0f : 1.0f));

    if (scripted_) {
        // The pedals never go negative: throttle -0.5 with brake 0.2 gives throttle 0 and brake
        // 0.5.
        inputs.throttleInput = std::max(scriptedThrottle_, 0.0f);
        inputs.brakeInput = std::max({scriptedBrake_, -scriptedThrottle_, 0.0f});
        inputs.steerInput = scriptedSteer_;
        inputs.handbrakeInput = std::max(scriptedHandbrake_, 0.0f);
    } else {
        inputs.throttleInput = std::max(keyThrottle ? 1.0f : 0.0f, Clamp01(pad.throttle));
        inputs.brakeInput = std::max(keyBrake ? 1.0f : 0.0f, Clamp01(pad.brake));
        float padSteer = Clamp(pad.steer, -1, 1);
        // The larger deflection wins, not the sum: pad -0.6 against keys 0.4 gives -0.6, and a tie
        // goes to the keys.
        inputs.steerInput = std::fabs(padSteer) > std::fabs(keySteer_) ? padSteer : keySteer_;
        inputs.handbrakeInput =
            (in.GetKey(Key::Space) || touchHandbrake || pad.handbrake) ? 1.0f : 0.0f;
    }

    CameraInterface* camera = nullptr;
    if (dragging && dragToCamera) {
        if (SceneManager* m = SceneManager::Find()) camera = m->ActiveCamera();
    }
    inputs.orbitX = 0;
    inputs.orbitY = 0;
    if (dragging && !camera) {
        inputs.orbitX = drag.x * dragSensitivity;
        inputs.orbitY = drag.y * dragSensitivity;
    }
    // The pad's orbit goes into the record even while a camera takes the drag: at 150 degrees per
    // second, full stick over 0.02 s adds 3.
    inputs.orbitX += Clamp(pad.orbit.x, -1, 1) * gamepadOrbitSpeed * dt;
    inputs.orbitY += Clamp(pad.orbit.y, -1, 1) * gamepadOrbitSpeed * dt;
    inputs.scroll = {0, in.GetAxis("Mouse ScrollWheel")};

    // Everything below acts once per frame; a repeat would hand the camera the same drag twice.
    if (!newFrame) return;
    if (camera && (drag.x != 0 || drag.y != 0)) camera->OnDrag(drag.x, drag.y);

    // Events last, once the record is complete: a handler may read it.
    bool cameraNow = touchCamera || pad.changeCamera;
    // The key reports its own press; touch and pad report being held, so only the change from
    // released to held counts. With the pad button held, a touch on the control is no second
    // press.
    bool cameraPressed = in.GetKeyDown(Key::C) || (cameraNow && !cameraHeld_);
    cameraHeld_ = cameraNow;
    bool lookNow = in.GetKey(Key::B) || touchLookBack || pad.lookBack;
    bool resetNow = touchReset || pad.reset;
    bool resetPressed = in.GetKeyDown(Key::R) || (resetNow && !resetHeld_);
    resetHeld_ = resetNow;
    if (cameraPressed) OnChangeCamera.Raise();
    if (resetPressed) OnReset.Raise();
    if (lookNow != lookBack_) {
        // Stored before raising, so IsLookingBack agrees with the value the handlers receive.
        lookBack_ = lookNow;
        OnLookBack.Raise(lookNow);
    }
}

void InputManager::Register() {
    RegisterType<TouchControl>("TouchControl").Field("type", &TouchControl::type);
    RegisterType<InputManager>("InputManager")
        .Field("inputs", &InputManager::inputs)
        .Field("steerSpeed", &InputManager::steerSpeed)
        .Field("dragToCamera", &InputManager::dragToCamera)
        .Field("dragSensitivity", &InputManager::dragSensitivity)
        .Field("gamepadOrbitSpeed", &InputManager::gamepadOrbitSpeed)
        .Op("ChangeCamera", &InputManager::ChangeCamera)
        .Op("ResetVehicle", &InputManager::ResetVehicle)
        .Op("ClearScriptedInput", &InputManager::ClearScriptedInput);
}

}  // namespace furrow::vehicle
