// The rig, the spawn event, the mode cycle and its set-ups, the fall-backs, the automatic change,
// the top view and the orbit reset.
#include <vector>

#include "tests/cameras/camera_fixture.h"

namespace furrow::test {
namespace {

using M = CameraMode;

// Each test hands a floating vehicle to a chase camera, asks for view changes, steps the engine by
// whole frames and checks the mode, the root's parent and the placement. Follow brings the camera
// past its first second and runs one frame with the target, so tests start in the chase view.
// Parent gives the transform the root hangs on, null while the root is free. A request changes the
// mode at once, but attachments and placement are checked only after a frame has run. The fixed
// and cinematic rigs are reached through static calls, not through one camera.
class CameraModes : public CameraTest {
protected:
    Drivo_Camera* Follow(vehicle::Vehicle* v) { return FollowAfterFirstSecond(v, 1); }
    Transform* Parent(Drivo_Camera* cam) { return cam->GetTransform().Parent(); }
};

TEST_F(CameraModes, RigIsCompletedWhenTheObjectIsMadeAndSpawningIsAnnounced) {
    std::vector<SceneObject*> spawned;
    // The handler captures the local vector by reference, so it has to be removed before the test
    // returns.
    int handler = vehicle::CameraInterface::OnKestCameraSpawned.Add(
        *engine->CreateObject("Listener"), [&](SceneObject& o) { spawned.push_back(&o); });

    // Nothing but the script: "Pivot/Camera" is made, tagged for the main camera.
    SceneObject* bare = engine->CreateObject("Bare");
    Drivo_Camera* made = bare->AddComponent<Drivo_Camera>();
    SceneObject* camObject = engine->ActiveScene().FindPath("Bare/Pivot/Camera");
    ASSERT_TRUE(camObject);
    EXPECT_EQ(camObject->Tag(), "MainCamera");
    EXPECT_TRUE(camObject->GetComponent<AudioListener>());
    EXPECT_EQ(made->actualCamera.Get(), camObject->GetComponent<Camera>());
    EXPECT_EQ(made->pivot.Get(), engine->ActiveScene().FindPath("Bare/Pivot"));
    EXPECT_EQ(Camera::Main(), made->actualCamera.Get());

    // A camera placed anywhere below the root is moved under a new pivot; enabling the rig then
    // puts it on the pivot's origin.
    engine->DestroyNow(bare);
    SceneObject* root = engine->CreateObject("Rig");
    root->GetTransform().SetPosition({5, 0, 0});
    // Inactive while the parts are put together, so the rig is enabled only once both the eye and
    // the script are there.
    root->SetActive(false);
    SceneObject* eye = engine->CreateObject("Eye", &root->GetTransform());
    // A world position: under a root at x = 5 this is the local offset (-4, 2, 3), which enabling
    // the rig must clear.
    eye->GetTransform().SetPosition({1, 2, 3});
    eye->AddComponent<Camera>();
    root->AddComponent<Drivo_Camera>();
    root->SetActive(true);
    EXPECT_EQ(eye->GetTransform().Parent()->Object().Name(), "Pivot");
    EXPECT_EQ(eye->GetTransform().Parent()->Parent(), &root->GetTransform());
    ExpectNear(eye->GetTransform().LocalPosition(), {}, 1e-5f);
    ExpectNear(eye->GetTransform().Position(), {5, 0, 0}, 1e-5f);

    // The template's rig is used as it is.
    Drivo_Camera* cam = SpawnCamera();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->actualCamera->Object().Path(), "ChaseCamera/Pivot/Camera");
    // One announcement each for "Bare", "Rig" and the template's camera.
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_EQ(spawned.back(), &cam->Object());
    cam->Object().SetActive(false);
    cam->Object().SetActive(true);
    // Enabling is what announces, so switching the same camera off and on adds a fourth entry.
    EXPECT_EQ(spawned.size(), 4u);
    vehicle::CameraInterface::OnKestCameraSpawned.Remove(handler);
}

TEST_F(CameraModes, CycleVisitsTheUsableViewsAndAttachesTheRoot) {
    struct Case {
        const char* name;
        bool anchors;
        bool useTop;
        // The modes expected after successive ChangeCamera calls, starting from the chase view.
        std::vector<M> cycle;
    };
    // Without anchors the cycle skips FPS and WHEEL. The top view, when allowed, comes between
    // CINEMATIC and TPS. The first two cases go one step past TPS to show that the cycle wraps
    // round.
    const Case cases[] = {
        {"with anchors", true, false, {M::FPS, M::WHEEL, M::FIXED, M::CINEMATIC, M::TPS, M::FPS}},
        {"without anchors", false, false, {M::FIXED, M::CINEMATIC, M::TPS, M::FIXED}},
        {"with the top view", false, true, {M::FIXED, M::CINEMATIC, M::TOP, M::TPS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vehicle::Vehicle* v = BareVehicle({}, Quat::Identity(), c.anchors);
        Drivo_Camera* cam = Follow(v);
        ASSERT_TRUE(cam);
        cam->useTopCameraMode = c.useTop;
        for (M expected : c.cycle) {
            cam->ChangeCamera();
            Frames(1);
            ASSERT_EQ(cam->cameraMode, expected);
            Transform* parent = Parent(cam);
            switch (expected) {
                case M::FPS:
                    EXPECT_EQ(
                        parent,
                        &v->Object().GetComponentInChildren<vehicle::HoodCamera>()->GetTransform());
                    EXPECT_FALSE(cam->zoomin->interactable);
                    break;
                case M::WHEEL:
                    EXPECT_EQ(parent, &v->Object()
                                           .GetComponentInChildren<vehicle::WheelCamera>()
                                           ->GetTransform());
                    EXPECT_FALSE(cam->zoomout->interactable);
                    break;
                case M::FIXED:
                    EXPECT_EQ(parent, &Drivo_Camera::FixedCamera().GetTransform());
                    EXPECT_TRUE(Drivo_Camera::FixedCamera().canTrackNow);
                    break;
                case M::CINEMATIC:
                    EXPECT_EQ(parent, &Drivo_Camera::CinematicCamera().Pivot());
                    break;
                case M::TPS:
                    EXPECT_EQ(parent, nullptr);
                    // The zoom button comes back one frame later than the root is released, hence
                    // the extra frame.
                    Frames(1);
                    EXPECT_TRUE(cam->zoomin->interactable);
                    break;
                case M::TOP:
                    EXPECT_EQ(parent, nullptr);
                    break;
            }
            // The fixed rig may track only while its own view is shown, so leaving FIXED must
            // switch tracking off.
            if (expected != M::FIXED) {
                EXPECT_FALSE(Drivo_Camera::FixedCamera().canTrackNow);
            }
        }
        // The camera goes first, since its root may still be a child of the vehicle's hood anchor.
        // Neither may remain for the next case.
        engine->DestroyNow(&cam->Object());
        engine->DestroyNow(&v->Object());
    }
}

TEST_F(CameraModes, HiddenWheelViewFallsBackToTheChaseViewAndTheCycleGoesOn) {
    vehicle::Vehicle* v = BareVehicle({}, Quat::Identity(), true);
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    cam->ChangeCamera();
    // Two steps from the chase view, FPS and then WHEEL, leave the switch count at 2.
    cam->ChangeCamera();
    Frames(1);
    ASSERT_EQ(cam->cameraMode, M::WHEEL);
    Wall({1.5f, 0, 0}, {0.2f, 4, 4});  // between the vehicle and the wheel anchor at x = 3
    Frames(3);
    EXPECT_EQ(cam->cameraMode, M::TPS);
    EXPECT_EQ(Parent(cam), nullptr);
    // The fall-back changes the mode but not the count, so the next step goes on to FIXED instead
    // of starting again at FPS.
    EXPECT_EQ(cam->cameraSwitchCount, 2);
    cam->ChangeCamera();
    EXPECT_EQ(cam->cameraMode, M::FIXED);
}

TEST_F(CameraModes, HiddenFixedViewMovesItsRigAndStaysFixed) {
    // The rig follows the scene manager's player vehicle.
    vehicle::Vehicle* v = BareVehicle({}, Quat::Identity(), false, {1, 1, 1}, true);
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    cam->ChangeCamera(M::FIXED);
    Frames(2);
    ASSERT_EQ(cam->cameraMode, M::FIXED);
    // Makes the rig choose its place now, so the spot read after the next frame is the one the
    // wall must hide.
    Drivo_Camera::FixedCamera().ChangePosition();
    Frames(1);
    Vec3 spot = Drivo_Camera::FixedCamera().GetTransform().Position();
    // The vehicle stands at the origin, so half the spot's position is the middle of the line of
    // sight.
    Wall(spot * 0.5f, {3, 3, 3});
    Frames(3);
    EXPECT_EQ(cam->cameraMode, M::FIXED);
    EXPECT_GT(Distance(Drivo_Camera::FixedCamera().GetTransform().Position(), spot), 1);
    EXPECT_FALSE(cam->IsOccluded());
    EXPECT_EQ(Parent(cam), &Drivo_Camera::FixedCamera().GetTransform());
}

TEST_F(CameraModes, SetUpClearsLookBackAndOutOfRangeModesPlaceNothing) {
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    vehicle::InputManager::OnLookBack.Raise(true);
    cam->ChangeCamera(M::FIXED);
    Frames(1);
    EXPECT_FALSE(cam->lookBackNow);  // even though the button is still held

    cam->ChangeCamera(M::TPS);
    Frames(2);
    // No view answers to 9: the number is kept as the mode, but no view code moves the camera.
    cam->ChangeCameraMode(9);
    Frames(1);
    // Read after a frame in the new mode, so only movement caused by the vehicle's jump would
    // show.
    Vec3 at = cam->GetTransform().Position();
    v->GetTransform().SetPosition({5, 0, 5});
    Frames(5);
    EXPECT_EQ(static_cast<int>(cam->cameraMode), 9);
    ExpectNear(cam->GetTransform().Position(), at, 1e-5f);
    EXPECT_EQ(cam->cameraSwitchCount, 0);
}

TEST_F(CameraModes, AutomaticChangeEveryTenSecondsOfGameTime) {
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    // The ten seconds count from here: Follow has already run about 1.1 s, yet after 9.8 s more
    // the chase view must still be on.
    cam->useAutoChangeCamera = true;
    Run(9.8f);
    EXPECT_EQ(cam->cameraMode, M::TPS);
    Run(0.4f);
    EXPECT_EQ(cam->cameraMode, M::FIXED);
    // Paused, nothing moves on.
    Time::SetScale(0);
    Run(15);
    EXPECT_EQ(cam->cameraMode, M::FIXED);
    Time::SetScale(1);
    // The change came at about 10 s, so 0.2 s of this wait had passed before the pause. Adding 9.6
    // s gives 9.8 s, still too early, and the next 0.6 s crosses the limit.
    Run(9.6f);
    EXPECT_EQ(cam->cameraMode, M::FIXED);
    Run(0.6f);
    EXPECT_EQ(cam->cameraMode, M::CINEMATIC);
}

TEST_F(CameraModes, TopViewAimsAheadAndWidensWithSpeed) {
    struct Case {
        float kmh, ahead, size;
    };
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    cam->useOrthoForTopCamera = true;
    cam->ChangeCamera(M::TOP);
    // Both values grow by 1 for each 10 km/h, giving 5 m ahead and size 15 at 50 km/h, and stop at
    // 10 m and size 20. The 180 km/h case checks that limit.
    for (Case c : {Case{50, 5, 15}, Case{100, 10, 20}, Case{180, 10, 20}}) {
        SCOPED_TRACE(c.kmh);
        v->Body()->SetVelocity({0, 0, c.kmh / 3.6f});
        Frames(3);
        // The vehicle moves during the frames, so the aim is worked out from where it is now.
        Vec3 aim = v->GetTransform().Position() + Vec3(0, 0, c.ahead);
        ExpectNear(cam->TargetPosition(), aim, 1e-3f);
        Camera& eye = *cam->actualCamera.Get();
        EXPECT_TRUE(eye.orthographic);
        EXPECT_NEAR(eye.orthographicSize, c.size, 1e-4f);
        // The camera sits the top distance back along its view from the aim point.
        ExpectNear(eye.GetTransform().Position(), aim - Quat::Euler(45, 45, 0) * Vec3(0, 0, 100),
                   1e-2f);
    }
    // Back in the chase view the projection is perspective again.
    cam->ChangeCamera(M::TPS);
    Frames(1);
    EXPECT_FALSE(cam->actualCamera->orthographic);
}

TEST_F(CameraModes, OrbitResetsTwoSecondsAfterTheLastDragOnlyAtSpeed) {
    struct Case {
        float kmh;
        float orbitAfter;
    };
    // The two speeds lie on either side of the reset's threshold: at 30 km/h the orbit returns to
    // 0, at 20 km/h it keeps its 10 degrees.
    for (Case c : {Case{30, 0}, Case{20, 10}}) {
        SCOPED_TRACE(c.kmh);
        vehicle::Vehicle* v = BareVehicle();
        Drivo_Camera* cam = Follow(v);
        ASSERT_TRUE(cam);
        // SpawnCamera put the type's own reset values back, so the test turns the reset on itself.
        cam->orbitReset = true;
        v->Body()->SetVelocity({0, 0, c.kmh / 3.6f});
        // A drag turns the orbit by 0.1 degree per pixel, so 100 pixels give 10 degrees.
        cam->OnDrag(100, 0);  // 100 pixels to the right
        EXPECT_NEAR(cam->OrbitX(), 10, 1e-4f);
        Run(1.8f);
        EXPECT_NEAR(cam->OrbitX(), 10, 1e-4f);
        EXPECT_NEAR(Signed(cam->LastRotation().EulerAngles().y), 10, 0.5f);
        Run(0.4f);
        EXPECT_NEAR(cam->OrbitX(), c.orbitAfter, 1e-4f);
        engine->DestroyNow(&cam->Object());
        engine->DestroyNow(&v->Object());
    }
}

// The template's orbit comes back by itself: 3 s after the last drag, at any speed (standing,
// reversing, creeping), the view swings round behind the vehicle again.
TEST_F(CameraModes, TemplatesOrbitSwingsBackBehindThreeSecondsAfterTheLastDrag) {
    for (float kmh : {0.0f, -8.0f, 10.0f}) {
        SCOPED_TRACE(kmh);
        vehicle::Vehicle* v = BareVehicle();
        // Follow would replace the template's reset values with the type's own, so its steps are
        // repeated here with the tuned view kept.
        Drivo_Camera* cam = SpawnCamera(false, true);
        ASSERT_TRUE(cam);
        cam->TPSFreeFall = false;
        Run(1.1f);
        cam->SetTarget(v);
        Frames(1);
        v->Body()->SetVelocity({0, 0, kmh / 3.6f});
        cam->OnDrag(300, 0);
        Run(1);
        cam->OnDrag(200, 0);  // still dragging: the wait starts again
        // 3.8 s after the first drag but only 2.8 s after the second, so the full 30 + 20 = 50
        // degrees must still be there.
        Run(2.8f);
        EXPECT_NEAR(cam->OrbitX(), 50, 1e-3f);
        EXPECT_NEAR(Signed(cam->LastRotation().EulerAngles().y), 50, 1);
        Run(0.4f);
        EXPECT_EQ(cam->OrbitX(), 0);
        // The orbit value drops to 0 in one step while the shown rotation eases after it, so the
        // view gets time to swing round.
        Run(1.5f);
        EXPECT_NEAR(Signed(cam->LastRotation().EulerAngles().y), 0, 1);
        engine->DestroyNow(&cam->Object());
        engine->DestroyNow(&v->Object());
    }
}

}  // namespace
}  // namespace furrow::test
