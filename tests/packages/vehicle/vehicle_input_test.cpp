// The input manager: keys, pad, on-screen controls, scripted input and the two input events.
#include "core/ui.h"
#include "packages/vehicle/follow_camera.h"
#include "tests/packages/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

// Tests that queue keys, touches and mouse moves on the engine, or install a fake gamepad source,
// then run frames and read what the input manager made of them in its record. Input is only queued
// at first, so a frame has to run before an expectation can see it. The gamepad source and the
// input events are static and outlive a test, so handlers that capture a test's locals are removed
// at its end.
class VehicleInput : public VehicleTest {
protected:
    // The tests install lambdas that read a local `pad` by reference. The source is static, so it
    // is cleared here before a later test could call into a dead stack frame.
    ~VehicleInput() override { vehicle::InputManager::SetGamepadSource(nullptr); }

    // Leaves the key down when it returns: it stays held through later Run calls until Release
    // queues the key-up.
    void Hold(Key k, float seconds) {
        engine.InputData().QueueKey(k, true);
        Run(seconds);
    }
    // With zero seconds Run makes int(0.5) = 0 frames, so the key-up is merely queued and takes
    // effect with the next frame that runs.
    void Release(Key k, float seconds) {
        engine.InputData().QueueKey(k, false);
        Run(seconds);
    }
    // A control 200 × 200 canvas units at the bottom left corner of a canvas.
    vehicle::TouchControl* Control(vehicle::TouchType type, Vec2 at) {
        // The first control creates the canvas and later ones share it, so several controls in a
        // test lie in the same coordinate space.
        if (!canvas_) {
            canvas_ = engine.CreateObject("Canvas");
            canvas_->AddComponent<Canvas>()->referenceResolution = {1080, 2340};
        }
        SceneObject* o = engine.CreateObject("Control", &canvas_->GetTransform());
        UIRect* r = o->AddComponent<UIRect>();
        // Anchors and pivot all sit at the bottom left, so `at` is the offset of the control's own
        // lower left corner: {300, 0} covers x from 300 to 500 in canvas units.
        r->anchorMin = r->anchorMax = r->pivot = {0, 0};
        r->anchoredPosition = at;
        r->sizeDelta = {200, 200};
        o->AddComponent<Image>();
        vehicle::TouchControl* c = o->AddComponent<vehicle::TouchControl>();
        c->type = type;
        return c;
    }
    // Touches are queued at this point. It comes from the laid-out rectangle rather than from the
    // canvas units given to Control, because the canvas has a reference resolution of its own.
    static Vec2 Centre(const vehicle::TouchControl& c) {
        return ui::ScreenRect(c.Object()).Center();
    }

    // A reference to the manager's live record, so each call after a Run shows the newest values;
    // nothing is copied.
    const vehicle::Drivo_Inputs& Record() { return Inputs().inputs; }
    SceneObject* canvas_ = nullptr;
};

// Takes the keys one at a time through press, full effect and release, and expects the record back
// at zero before the next key is tried.
TEST_F(VehicleInput, KeysMapToPedalsSteeringAndHandbrake) {
    // Asks for the manager before the first key is queued, so it exists when the frames run.
    Inputs();
    struct Case {
        Key key;
        float throttle, brake, steer, handbrake;
    };
    // The columns after the key are throttle, brake, steer and handbrake, the values expected once
    // the key has been held long enough.
    const Case cases[] = {
        {Key::W, 1, 0, 0, 0},    {Key::Up, 1, 0, 0, 0},    {Key::S, 0, 1, 0, 0},
        {Key::Down, 0, 1, 0, 0}, {Key::D, 0, 0, 1, 0},     {Key::Right, 0, 0, 1, 0},
        {Key::A, 0, 0, -1, 0},   {Key::Left, 0, 0, -1, 0}, {Key::Space, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(KeyName(c.key));
        Hold(c.key, 0.1f);
        // Hold ran 6 frames, 0.1 s of a swing lasting about 0.25 s, so the steering should be
        // partway: an even swing would stand near 0.4.
        if (c.steer != 0) {
            // Digital steering swings over a quarter of a second rather than jumping.
            EXPECT_GT(std::fabs(Record().steerInput), 0.1f);
            EXPECT_LT(std::fabs(Record().steerInput), 0.9f);
        }
        // Brings the hold to 0.6 s, longer than the swing, so the steering must have stopped at
        // exactly 1 or -1.
        Run(0.5f);
        EXPECT_FLOAT_EQ(Record().throttleInput, c.throttle);
        EXPECT_FLOAT_EQ(Record().brakeInput, c.brake);
        EXPECT_FLOAT_EQ(Record().steerInput, c.steer);
        EXPECT_FLOAT_EQ(Record().handbrakeInput, c.handbrake);
        Release(c.key, 0.5f);
        // One sum covers the three pedals: as none of them goes below zero, the total is zero only
        // if all three are released.
        EXPECT_FLOAT_EQ(Record().throttleInput + Record().brakeInput + Record().handbrakeInput, 0);
        EXPECT_FLOAT_EQ(Record().steerInput, 0);
    }
}

TEST_F(VehicleInput, CameraKeyRaisesOncePerPressAndLookBackFollowsTheHeldKey) {
    Inputs();
    int changes = 0;
    std::vector<bool> looks;
    SceneObject* listener = engine.CreateObject("Listener");
    // The event is static and the handler captures `changes` by reference, so the id is kept to
    // remove it before the local goes away.
    int a = vehicle::InputManager::OnChangeCamera.Add(*listener, [&] { ++changes; });
    int b =
        vehicle::InputManager::OnLookBack.Add(*listener, [&](bool held) { looks.push_back(held); });
    // The key is down for 60 frames, yet the count must rise by one: the event belongs to the
    // press, not to the held state.
    Hold(Key::C, 1);
    Release(Key::C, 0.2f);
    EXPECT_EQ(changes, 1);
    Hold(Key::B, 1);
    EXPECT_TRUE(Inputs().IsLookingBack());
    Release(Key::B, 0.2f);
    // Two entries for about 60 held frames: the event is raised when the state changes, with true
    // on the press and false on the release.
    EXPECT_EQ(looks, (std::vector<bool>{true, false}));
    // A camera listening to the events reacts to them.
    vehicle::FollowCamera* cam =
        engine.CreateObject("MainCamera")->AddComponent<vehicle::FollowCamera>();
    Spawn("Tractor0");
    Hold(Key::B, 0.1f);
    EXPECT_TRUE(cam->IsLookingBack());
    Release(Key::B, 0.1f);
    Hold(Key::C, 0.1f);
    EXPECT_TRUE(cam->hoodView);
    vehicle::InputManager::OnChangeCamera.Remove(a);
    vehicle::InputManager::OnLookBack.Remove(b);
}

// A listener that never removes its handler: only the handler's owner keeps it from being called
// once the script is gone. `heard` outlives the scripts.
std::vector<std::string> heard;
// Registers itself as the handler's owner and drops the returned id, so it cannot call Remove. The
// handler captures `this`, and a call after the script's destruction would use freed memory.
class CarelessListener : public Script {
public:
    SceneObject* victim = nullptr;  // destroyed by this listener's handler, when set
    void OnCreate() override {
        vehicle::InputManager::OnChangeCamera.Add(*this, [this] {
            // The name is recorded before the victim is destroyed, so `heard` lists the handlers
            // that really ran, in order.
            heard.push_back(Object().Name());
            if (victim) Engine::Current().DestroyNow(victim);
        });
    }
};

TEST_F(VehicleInput, HandlersOfADestroyedOwnerNeverRunAgain) {
    auto& event = vehicle::InputManager::OnChangeCamera;
    // Handlers of others may already be registered on this static event, so the counts below are
    // compared with this starting value.
    const int before = event.Count();
    auto listen = [&](const char* name) {
        SceneObject* o = engine.CreateObject(name);
        o->AddComponent<CarelessListener>();
        return o;
    };
    // Creation order is registration order, and the raise is expected to call the handlers in that
    // order. No frame runs in between, so registration must happen within AddComponent.
    SceneObject* first = listen("First");
    SceneObject* second = listen("Second");
    SceneObject* third = listen("Third");
    heard.clear();
    event.Raise();
    EXPECT_EQ(heard, (std::vector<std::string>{"First", "Second", "Third"}));

    // Destroyed between two raises, and freed at the end of the frame.
    engine.Destroy(second);
    // Destroy is deferred, so a few frames (3 here) pass before the handler count is checked.
    Run(0.05f);
    heard.clear();
    event.Raise();
    EXPECT_EQ(heard, (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(event.Count(), before + 2);

    // Destroyed by an earlier handler of the same raise.
    first->GetComponent<CarelessListener>()->victim = third;
    heard.clear();
    event.Raise();
    EXPECT_EQ(heard, (std::vector<std::string>{"First"}));
    EXPECT_EQ(event.Count(), before + 1);
    // Unlike the deferred Destroy above, DestroyNow must drop the handler at once: the count is
    // read without running a frame.
    engine.DestroyNow(first);
    EXPECT_EQ(event.Count(), before);
}

TEST_F(VehicleInput, ResetRaisesOncePerPressOfTheKeyThePadOrTheControl) {
    vehicle::TouchControl* reset = Control(vehicle::TouchType::Reset, {0, 0});
    vehicle::GamepadInput pad;
    pad.connected = true;
    // The lambda reads `pad` by reference, so changing pad.reset below is seen at the manager's
    // next poll without installing a new source.
    vehicle::InputManager::SetGamepadSource([&] { return pad; });
    Inputs();
    int resets = 0;
    SceneObject* listener = engine.CreateObject("Listener");
    int id = vehicle::InputManager::OnReset.Add(*listener, [&] { ++resets; });
    Hold(Key::R, 1);
    Release(Key::R, 0.2f);
    EXPECT_EQ(resets, 1);
    // The button is held for 60 frames and must still count as one press; the 0.2 s after its
    // release lets the next source start from a released state.
    pad.reset = true;
    Run(1);
    pad.reset = false;
    Run(0.2f);
    EXPECT_EQ(resets, 2);
    InputState& in = engine.InputData();
    in.QueueTouch(1, TouchPhase::Began, Centre(*reset));
    Run(1);
    in.QueueTouch(1, TouchPhase::Ended, Centre(*reset));
    Run(0.2f);
    EXPECT_EQ(resets, 3);
    // Raises the event directly, so the count rises without a frame being run.
    Inputs().ResetVehicle();  // the operation a HUD button binds
    EXPECT_EQ(resets, 4);
    vehicle::InputManager::OnReset.Remove(id);
}

TEST_F(VehicleInput, TouchControlsArePressedWhileATouchOrMouseIsInside) {
    // The controls are 200 wide and start at 0, 300 and 600, which leaves gaps of 100 between
    // them, so no touch can hit two.
    vehicle::TouchControl* gas = Control(vehicle::TouchType::Throttle, {0, 0});
    vehicle::TouchControl* left = Control(vehicle::TouchType::Left, {300, 0});
    vehicle::TouchControl* look = Control(vehicle::TouchType::LookBack, {600, 0});
    Inputs();
    InputState& in = engine.InputData();
    in.QueueTouch(1, TouchPhase::Began, Centre(*gas));
    // A second finger with its own id: both controls must be pressed at the same time.
    in.QueueTouch(2, TouchPhase::Began, Centre(*look));
    Run(0.1f);
    EXPECT_TRUE(gas->IsPressed());
    EXPECT_FLOAT_EQ(Record().throttleInput, 1);
    EXPECT_TRUE(Inputs().IsLookingBack());
    // A finger that slides off the control releases it.
    in.QueueTouch(1, TouchPhase::Moved, Centre(*gas) + Vec2(0, 800));
    in.QueueTouch(2, TouchPhase::Ended, Centre(*look));
    Run(0.1f);
    EXPECT_FALSE(gas->IsPressed());
    EXPECT_FLOAT_EQ(Record().throttleInput, 0);
    EXPECT_FALSE(Inputs().IsLookingBack());
    in.QueueTouch(1, TouchPhase::Ended, Centre(*gas) + Vec2(0, 800));
    // The mouse works the same way.
    in.QueuePointerMove(Centre(*left));
    // The mouse button travels through the key queue, while its position comes from the pointer
    // move queued just before.
    in.QueueKey(Key::Mouse0, true);
    Run(1);
    EXPECT_TRUE(left->IsPressed());
    EXPECT_FLOAT_EQ(Record().steerInput, -1);
    in.QueueKey(Key::Mouse0, false);
    Run(1);
    EXPECT_FLOAT_EQ(Record().steerInput, 0);
}

TEST_F(VehicleInput, DragAreaFeedsEitherTheCameraOrTheOrbitRecord) {
    vehicle::TouchControl* area = Control(vehicle::TouchType::Drag, {400, 1000});
    vehicle::FollowCamera* cam =
        engine.CreateObject("MainCamera")->AddComponent<vehicle::FollowCamera>();
    Spawn("Tractor0");
    Inputs().dragSensitivity = 0.5f;
    InputState& in = engine.InputData();
    Vec2 p = Centre(*area);
    int finger = 3;
    // Runs the same drag through both routes. The first pass leaves the camera turned, so its yaw
    // is compared with the value at the start of the pass.
    for (bool toCamera : {true, false}) {
        SCOPED_TRACE(toCamera ? "to the camera" : "to the record");
        Inputs().dragToCamera = toCamera;
        const float yawBefore = cam->OrbitYaw();
        // With dragToCamera set the record must stay at zero. Otherwise it takes the movement
        // times dragSensitivity: 40 across and 10 down give 20 and -5.
        const float recordGain = toCamera ? 0.0f : 0.5f;
        in.QueueTouch(finger, TouchPhase::Began, p);
        engine.RunFrame(1 / 60.f);
        EXPECT_FLOAT_EQ(Record().orbitX, 0);
        in.QueueTouch(finger, TouchPhase::Moved, p + Vec2(40, -10));
        engine.RunFrame(1 / 60.f);
        EXPECT_TRUE(area->IsPressed());
        EXPECT_FLOAT_EQ(Record().orbitX, 40 * recordGain);
        EXPECT_FLOAT_EQ(Record().orbitY, -10 * recordGain);
        // DeltaAngle compares the yaws as angles, so a wrap past a full turn does not upset the
        // check.
        EXPECT_NEAR(Mathf::DeltaAngle(yawBefore, cam->OrbitYaw()),
                    toCamera ? 40 * cam->dragDegreesPerPixel : 0, 1e-3f);
        // Still the same drag outside the area; the orbit is per frame, not accumulated.
        in.QueueTouch(finger, TouchPhase::Moved, p + Vec2(1000, -10));
        // The finger went from +40 to +1000, so this frame's share is 960, or 480 in the record
        // after the 0.5 sensitivity.
        engine.RunFrame(1 / 60.f);
        EXPECT_FLOAT_EQ(Record().orbitX, 960 * recordGain);
        engine.RunFrame(1 / 60.f);
        EXPECT_FLOAT_EQ(Record().orbitX, 0);
        in.QueueTouch(finger, TouchPhase::Ended, p + Vec2(1000, -10));
        engine.RunFrame(1 / 60.f);
        EXPECT_FALSE(area->IsPressed());
        // The second pass uses a new touch id, so it begins as a separate finger.
        ++finger;
    }
    // A touch that begins elsewhere, or on a panel drawn over the area, is no drag.
    const float yaw = cam->OrbitYaw();
    // Where a touch begins decides what it may drag: this one starts in the corner and gains
    // nothing by moving into the area afterwards.
    in.QueueTouch(9, TouchPhase::Began, {5, 5});
    engine.RunFrame(1 / 60.f);
    in.QueueTouch(9, TouchPhase::Moved, p);
    engine.RunFrame(1 / 60.f);
    in.QueueTouch(9, TouchPhase::Ended, p);
    engine.RunFrame(1 / 60.f);
    // The panel covers the lower left quarter of the area. Its centre, (450, 1050) in canvas
    // units, lies inside both, so the panel has to take the touch.
    SceneObject* panel = engine.CreateObject("Panel", &canvas_->GetTransform());
    UIRect* pr = panel->AddComponent<UIRect>();
    pr->anchorMin = pr->anchorMax = pr->pivot = {0, 0};
    pr->anchoredPosition = {400, 1000};
    pr->sizeDelta = {100, 100};
    panel->AddComponent<Image>();
    Vec2 onPanel = ui::ScreenRect(*panel).Center();
    in.QueueTouch(10, TouchPhase::Began, onPanel);
    engine.RunFrame(1 / 60.f);
    in.QueueTouch(10, TouchPhase::Moved, onPanel + Vec2(40, 0));
    engine.RunFrame(1 / 60.f);
    EXPECT_FALSE(area->IsPressed());
    // dragToCamera is still false from the last pass, so a drag wrongly accepted from the panel
    // would show up here as 20.
    EXPECT_FLOAT_EQ(Record().orbitX, 0);
    EXPECT_FLOAT_EQ(cam->OrbitYaw(), yaw);
}

TEST_F(VehicleInput, GamepadAndScriptedInputCombineWithTheKeys) {
    vehicle::GamepadInput pad;
    pad.connected = true;
    pad.steer = -0.4f;
    pad.throttle = 0.7f;
    pad.orbit = {1, 0};
    vehicle::InputManager::SetGamepadSource([&] { return pad; });
    Inputs().gamepadOrbitSpeed = 60;
    Run(0.1f);
    EXPECT_FLOAT_EQ(Record().throttleInput, 0.7f);
    EXPECT_FLOAT_EQ(Record().steerInput, -0.4f);
    EXPECT_NEAR(Record().orbitX, 1.0f, 1e-4f);  // 60 °/s over a 1/60 s frame
    Hold(Key::W, 0.1f);
    EXPECT_FLOAT_EQ(Record().throttleInput, 1);  // the stronger source wins
    // pad.steer still holds -0.4; the connected flag alone must make the manager ignore it.
    pad.connected = false;
    Run(0.1f);
    EXPECT_FLOAT_EQ(Record().steerInput, 0);

    // Scripted input overrides keys and pad from then on; values are clamped.
    Inputs().SetScriptedInput(-0.5f, 3, 0, 1);
    EXPECT_FLOAT_EQ(Inputs().Inputs().throttleInput, 0);
    EXPECT_FLOAT_EQ(Inputs().Inputs().brakeInput, 0.5f);  // a negative throttle is the brake pedal
    EXPECT_FLOAT_EQ(Inputs().Inputs().steerInput, 1);
    EXPECT_FLOAT_EQ(Inputs().Inputs().handbrakeInput, 1);
    Run(1);
    EXPECT_FLOAT_EQ(Record().throttleInput, 0);  // W still held, overridden
    // W was never released, so once the script lets go the live key brings the throttle back to 1.
    Inputs().ClearScriptedInput();
    Run(0.1f);
    EXPECT_FLOAT_EQ(Record().throttleInput, 1);
}

TEST_F(VehicleInput, ThePlayersTractorDrivesFromTheInputManager) {
    Ground();
    vehicle::Vehicle* v = Spawn("Tractor0")->GetComponent<vehicle::Vehicle>();
    Hold(Key::W, 3);
    EXPECT_GT(v->Speed(), 5);
    Release(Key::W, 0);
    // A vehicle not tagged "Player" ignores the keys.
    vehicle::Vehicle* other = Spawn("Tractor1", {20, 0, 0})->GetComponent<vehicle::Vehicle>();
    // The tag is removed before a frame runs, so this tractor never gets a frame of input as the
    // player's.
    other->Object().SetTag("Untagged");
    Hold(Key::W, 3);
    EXPECT_NEAR(other->Speed(), 0, 0.5f);
}

}  // namespace
}  // namespace furrow::test
