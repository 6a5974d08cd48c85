#include "cameras/free_cameras.h"
#include "camera_fixture.h"
#include "cameras/camera_move.h"
#include "shell/main_utility.h"

namespace furrow::test {
namespace {

class FreeCameraTest : public CameraTest {
protected:
    // The garage's orbit camera: a camera object named "Camera-4-Orbit" round a target at the
    // origin, past its 0.3 s start-up, pitched `pitch` degrees.
    CameraMove* Orbit(float pitch = 30, float distance = 1.5f) {
        SceneObject* target = engine->CreateObject("Spot");
        SceneObject* o = engine->CreateObject("Camera-4-Orbit");
        o->GetTransform().SetRotation(Quat::Euler(pitch, 0, 0));
        o->AddComponent<Camera>();
        CameraMove* m = o->AddComponent<CameraMove>();
        m->target = Ref<SceneObject>(target);
        m->isGarage = true;
        m->canDrag = true;
        m->distance = distance;
        Run(0.4f);
        return m;
    }
    InputState& In() { return engine->InputData(); }
    // Two fingers `from` apart, moved to `to` apart over one frame (a frame for the press first).
    void Pinch(float from, float to, bool release = true) {
        In().QueueTouch(1, TouchPhase::Began, {500 - from / 2, 500});
        In().QueueTouch(2, TouchPhase::Began, {500 + from / 2, 500});
        Frames(1);
        In().QueueTouch(1, TouchPhase::Moved, {500 - to / 2, 500});
        In().QueueTouch(2, TouchPhase::Moved, {500 + to / 2, 500});
        Frames(1);
        if (!release) return;
        In().QueueTouch(1, TouchPhase::Ended, {500 - to / 2, 500});
        In().QueueTouch(2, TouchPhase::Ended, {500 + to / 2, 500});
        Frames(1);
    }
};

TEST_F(FreeCameraTest, OneFingerDragTurnsAndThePitchStaysWithinItsLimits) {
    struct Case {
        float dx, dy, heading, pitch;
    } cases[] = {
        {10, 0, -15 + 35,
         30},               // 10 px right turns 10 × 175 × 0.02 degrees from the start-up heading
        {0, 10, -15, 15},   // 10 px up lowers the pitch by 15
        {0, 20, -15, 10},   // ... and never below yMinLimit
        {0, -40, -15, 80},  // nor above yMaxLimit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Start("");
        CameraMove* m = Orbit();
        EXPECT_NEAR(m->Heading(), -15, 1e-3);
        In().QueueTouch(0, TouchPhase::Began, {100, 100});
        Frames(1);
        In().QueueTouch(0, TouchPhase::Moved, {100 + c.dx, 100 + c.dy});
        Frames(1);
        EXPECT_NEAR(m->Heading(), c.heading, 1e-3);
        EXPECT_NEAR(m->Pitch(), c.pitch, 1e-3);
        // On its goal at once (cameraSpeed 5): `distance` from the target, looking at it.
        Transform& t = m->GetTransform();
        EXPECT_NEAR(t.Position().Length(), 1.5f, 1e-3);
        EXPECT_NEAR(Dot(t.Forward(), -t.Position().Normalized()), 1, 1e-4);
    }
}

// A drag that starts on a control works the control (a settings slider over the garage) and
// leaves the view; off the controls a held mouse button turns it like a finger.
TEST_F(FreeCameraTest, DragsStartingOnAControlLeaveTheView) {
    CameraMove* m = Orbit();
    SceneObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* button = engine->CreateObject("Button", &canvas->GetTransform());
    UIRect* r = button->AddComponent<UIRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    button->AddComponent<Image>();
    button->AddComponent<Button>();
    In().QueueTouch(0, TouchPhase::Began, {100, 100});
    Frames(1);
    In().QueueTouch(0, TouchPhase::Moved, {110, 100});
    Frames(1);
    In().QueueTouch(0, TouchPhase::Ended, {110, 100});
    In().QueuePointerMove({100, 100});
    Frames(1);
    In().QueueKey(Key::Mouse0, true);
    Frames(1);
    In().QueuePointerMove({110, 100});
    Frames(1);
    EXPECT_NEAR(m->Heading(), -15, 1e-3);
    In().QueueKey(Key::Mouse0, false);
    Frames(1);

    button->SetActive(false);
    In().QueueKey(Key::Mouse0, true);
    Frames(1);
    In().QueuePointerMove({120, 100});  // 10 px, as far as a finger's 10 px
    Frames(1);
    EXPECT_NEAR(m->Heading(), -15 + 35, 1e-3);
}

TEST_F(FreeCameraTest, WheelZoomIsProportionalAndLimited) {
    CameraMove* m = Orbit(30, 1.0f);
    In().QueueScroll(1);  // one notch: +0.1 of the distance
    Frames(1);
    EXPECT_NEAR(m->distance, 1.1f, 1e-4);
    m->distance = 1.5f;
    In().QueueScroll(1);
    Frames(1);
    EXPECT_FLOAT_EQ(m->distance, 1.5f);
}

TEST_F(FreeCameraTest, PinchZoomsBothWaysAndNeverPassesItsLimits) {
    CameraMove* m = Orbit(30, 1.0f);
    m->pinchSpeed = 0.01f;  // 100 px of finger travel is 0.1 m
    Pinch(100, 200);        // spread: farther
    EXPECT_NEAR(m->distance, 1.1f, 1e-4);
    Pinch(200, 100);
    EXPECT_NEAR(m->distance, 1.0f, 1e-4);
    // A hard pinch stops at the nearest distance in the very frame it happens.
    m->pinchSpeed = 1;
    Pinch(400, 100, false);
    EXPECT_FLOAT_EQ(m->distance, m->minDistance);
    EXPECT_NEAR((m->GetTransform().Position()).Length(), m->minDistance, 1e-3);
}

TEST_F(FreeCameraTest, ANewPinchIsJudgedOnItsOwnFingers) {
    CameraMove* m = Orbit(30, 1.0f);
    m->pinchSpeed = 0.01f;
    Pinch(100, 400);  // ends wide apart
    float before = m->distance;
    // The next gesture starts narrower than the last one ended and spreads: it zooms out.
    Pinch(200, 260);
    EXPECT_GT(m->distance, before);
}

TEST_F(FreeCameraTest, WithoutDragOrTargetTheOrbitStaysStill) {
    CameraMove* m = Orbit();
    Vec3 at = m->GetTransform().Position();
    m->canDrag = false;
    In().QueueScroll(3);
    Frames(2);
    EXPECT_EQ(m->GetTransform().Position(), at);
    m->canDrag = true;
    m->target = {};
    Frames(2);
    EXPECT_EQ(m->GetTransform().Position(), at);
}

TEST_F(FreeCameraTest, DragCameraFindsTheOrbitCameraOrSwitchesItselfOff) {
    CameraMove* m = Orbit();
    DragCamera* drag = engine->CreateObject("Control")->AddComponent<DragCamera>();
    Frames(2);
    drag->EnableDrag(false);
    EXPECT_FALSE(m->canDrag);
    drag->EnableDrag(true);
    EXPECT_TRUE(m->canDrag);

    Start("");
    DragCamera* lonely = engine->CreateObject("Control")->AddComponent<DragCamera>();
    Frames(2);
    EXPECT_FALSE(lonely->IsEnabled());
    lonely->EnableDrag(true);  // no camera to change, and no fault
}

TEST_F(FreeCameraTest, ViewSliderLeavesTheFarDistanceUntilMovedThenDrivesIt) {
    SceneObject* eye = engine->CreateObject("Eye");
    eye->SetTag("MainCamera");
    Camera* cam = eye->AddComponent<Camera>();
    cam->farClip = 250;  // what the quality level set
    SceneObject* ui = engine->CreateObject("UI");
    Slider* slider = engine->CreateObject("Slider", &ui->GetTransform())->AddComponent<Slider>();
    Text* label = engine->CreateObject("Label", &ui->GetTransform())->AddComponent<Text>();
    CameraView* view = ui->AddComponent<CameraView>();
    view->viewDistanceSlider = Ref<Slider>(slider);
    view->viewDistanceText = Ref<Text>(label);
    Frames(5);
    EXPECT_FLOAT_EQ(cam->farClip, 250);  // the default 1..10 range does not cut it
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    EXPECT_EQ(label->text, "250.0");
    slider->SetValue(4.25f);
    Frames(1);
    EXPECT_FLOAT_EQ(cam->farClip, 4.25f);
    EXPECT_EQ(label->text, "4.2");
}

TEST_F(FreeCameraTest, HeldButtonsMoveAndTurnTheCamera) {
    SceneObject* o = engine->CreateObject("Walker");
    o->GetTransform().SetRotation(Quat::Euler(20, 90, 15));  // the roll is dropped at start
    CameraScript* walk = o->AddComponent<CameraScript>();
    Frames(1);
    EXPECT_NEAR(o->GetTransform().EulerAngles().z, 0, 1e-3);
    walk->OnBtnLeftDown();
    Run(0.5f);
    walk->BtnStop();
    EXPECT_NEAR(walk->Heading(), 90 - 50, 0.5f);
    Vec3 at = o->GetTransform().Position();
    walk->OnBtnForwDown();
    Run(1.0f);
    walk->BtnStop();
    Vec3 moved = o->GetTransform().Position() - at;
    EXPECT_NEAR(moved.Length(), 2.0f, 0.05f);
    EXPECT_NEAR(Dot(moved.Normalized(), o->GetTransform().Forward()), 1, 1e-4);
    Run(0.5f);
    EXPECT_EQ(o->GetTransform().Position(), at + moved);
}

TEST_F(FreeCameraTest, BillboardTurnsAboutTheVerticalOnly) {
    SceneObject* eye = engine->CreateObject("Eye");
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    eye->GetTransform().SetPosition({10, 30, 0});
    SceneObject* sign = engine->CreateObject("Sign");
    sign->AddComponent<Billboard>();
    Frames(2);
    EXPECT_NEAR(Dot(sign->GetTransform().Forward(), Vec3{1, 0, 0}), 1, 1e-4);
    eye->GetTransform().SetPosition({0, 30, 0});  // straight above: it keeps its heading
    Frames(1);
    EXPECT_NEAR(Dot(sign->GetTransform().Forward(), Vec3{1, 0, 0}), 1, 1e-4);
}

// Escape is the exit panel's key as well as the game's way back: it must ask, never quit, and
// a second script answering the same press must not make the panel blink shut again.
TEST_F(FreeCameraTest, EscapeAsksTheExitPanelOnceAndNeverQuits) {
    for (bool withMenuScript : {false, true}) {
        SCOPED_TRACE(withMenuScript ? "with the menu's own toggle" : "alone");
        Start("");
        SceneObject* panel = engine->CreateObject("ExitMenu");
        panel->SetActive(false);
        if (withMenuScript) {
            MainUtility* menu = engine->CreateObject("MainUtility")->AddComponent<MainUtility>();
            menu->exitMenu = Ref<SceneObject>(panel);
        }
        engine->CreateObject("Control")->AddComponent<GameControl>()->exitPanel =
            Ref<SceneObject>(panel);
        Frames(1);
        for (bool want : {true, false, true}) {
            In().QueueKey(Key::Escape, true);
            Frames(1);
            In().QueueKey(Key::Escape, false);
            Frames(1);
            EXPECT_EQ(panel->IsActiveSelf(), want);
        }
        In().QueueKey(Key::Escape, true);
        Run(1.0f);  // held
        EXPECT_FALSE(engine->QuitRequested());
        EXPECT_FALSE(panel->IsActiveSelf());
    }
}

}  // namespace
}  // namespace furrow::test
