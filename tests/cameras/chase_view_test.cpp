// The chase view on real Bullet: where it settles, zoom, field of view, tilt, look-back and
// reverse, free fall, the dynamic offset, occlusion and the collision shake.
#include <cmath>
#include <vector>

#include "tests/cameras/camera_fixture.h"

namespace furrow::test {
namespace {

class ChaseView : public CameraTest {
protected:
    Drivo_Camera* Follow(vehicle::Vehicle* v) { return FollowAfterFirstSecond(v, 0); }
    Transform& Root(Drivo_Camera* cam) { return cam->GetTransform(); }
};

TEST_F(ChaseView, SettlesBehindAVehicleAtTheOriginLookingDownByThePitch) {
    // The view starts from the vehicle's attitude when it was targeted and swings round to it.
    vehicle::Vehicle* v = BareVehicle({}, Quat::Euler(0, 40, 0));
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    v->GetTransform().SetRotation(Quat::Identity());
    Frames(1);
    EXPECT_GT(Signed(cam->LastRotation().EulerAngles().y), 30);
    Run(4);
    ExpectNear(Root(cam).Position(), {0, 4.7f, -12}, 0.01f);
    // What the camera proper sees: 16.6° below the horizon, straight along +z.
    Transform& eye = cam->actualCamera->GetTransform();
    ExpectNear(eye.Forward(), {0, -std::sin(16.6f * kDeg2Rad), std::cos(16.6f * kDeg2Rad)}, 1e-3f);
    ExpectNear(eye.Position(), Root(cam).Position(), 1e-4f);
    EXPECT_NEAR(cam->actualCamera->fieldOfView, 40, 0.01f);
}

TEST_F(ChaseView, ZoomMovesTheViewBackWithinItsLimitsButCountsEveryPress) {
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    Run(0.5f);
    for (int i = 0; i < 8; ++i) cam->zoomIn();
    Frames(1);
    EXPECT_EQ(cam->ZoomCamera(), 8);
    ExpectNear(Root(cam).Position(), {0, 4.7f, -17}, 0.01f);
    for (int i = 0; i < 3; ++i) cam->zoomOut();
    Frames(1);
    ExpectNear(Root(cam).Position(), {0, 4.7f, -17}, 0.01f);
    cam->zoomOut();
    Frames(1);
    ExpectNear(Root(cam).Position(), {0, 4.7f, -16}, 0.01f);
    // Never nearer than the chase distance itself.
    for (int i = 0; i < 10; ++i) cam->zoomOut();
    Frames(1);
    EXPECT_EQ(cam->ZoomCamera(), -6);  // 8 − 3 − 1 − 10
    ExpectNear(Root(cam).Position(), {0, 4.7f, -12}, 0.01f);
}

TEST_F(ChaseView, FieldOfViewWidensWithSpeedUpTo150) {
    struct Case {
        float kmh, fov;
    };
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    for (Case c : {Case{0, 40}, Case{75, 50}, Case{-75, 50}, Case{150, 60}, Case{300, 60}}) {
        SCOPED_TRACE(c.kmh);
        v->Body()->SetVelocity({0, 0, c.kmh / 3.6f});
        Frames(3);
        EXPECT_NEAR(v->Speed(), c.kmh, 0.01f);
        EXPECT_NEAR(cam->targetFieldOfView, c.fov, 0.01f);
    }
}

TEST_F(ChaseView, TiltsWithSidewaysSpeedAboutTheViewAxis) {
    struct Case {
        float sideways, tilt;
    };
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    // 1.5 × 15 × s|s| / 250 below a sideways speed of 1, 1.5 × 15 × |s| / 250 above.
    for (Case c : {Case{10, 0.9f}, Case{-10, -0.9f}, Case{1, 0.09f}, Case{0.5f, 0.0225f}}) {
        SCOPED_TRACE(c.sideways);
        v->Body()->SetVelocity({c.sideways, 0, 0});
        Frames(2);
        EXPECT_NEAR(cam->TiltAngle(), c.tilt, 1e-4f);
        EXPECT_NEAR(Signed(Root(cam).EulerAngles().z), c.tilt, 1e-3f);
        EXPECT_NEAR(Signed(Root(cam).EulerAngles().x), 16.6f, 1e-3f);
    }
}

TEST_F(ChaseView, LookingBackReachesItsGoalsWithinTheFrameWithThePitchNegated) {
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    Frames(2);
    v->GetTransform().SetRotation(Quat::Euler(10, 30, 5));
    vehicle::InputManager::OnLookBack.Raise(true);
    EXPECT_TRUE(cam->lookBackNow);
    Frames(1);
    Vec3 e = cam->LastRotation().EulerAngles();
    EXPECT_NEAR(Signed(e.x), -10, 0.01f);
    EXPECT_NEAR(Signed(e.y), 30, 0.01f);  // not turned round
    EXPECT_NEAR(Signed(e.z), 5, 0.01f);
    vehicle::InputManager::OnLookBack.Raise(false);
    EXPECT_FALSE(cam->lookBackNow);
}

TEST_F(ChaseView, ReversingNegatesOnlyThePitchGoal) {
    struct Case {
        bool autoReverse;
        float pitch;
    };
    for (Case c : {Case{true, -10}, Case{false, 10}}) {
        SCOPED_TRACE(c.autoReverse);
        vehicle::Vehicle* v = BareVehicle();
        Drivo_Camera* cam = Follow(v);
        ASSERT_TRUE(cam);
        cam->TPSAutoReverse = c.autoReverse;
        v->gear = vehicle::Gear::Reverse;
        v->GetTransform().SetRotation(Quat::Euler(10, 0, 0));
        Run(3);
        EXPECT_EQ(v->Direction(), -1);
        EXPECT_NEAR(Signed(cam->LastRotation().EulerAngles().x), c.pitch, 0.05f);
        EXPECT_NEAR(Signed(cam->LastRotation().EulerAngles().y), 0, 0.05f);
        EXPECT_LT(Root(cam).Position().z, -10);  // still behind
        engine->DestroyNow(&cam->Object());
        engine->DestroyNow(&v->Object());
    }
}

TEST_F(ChaseView, AirborneVehicleStopsTheTurnOnlyAfterTheFirstSecondOfTheLevel) {
    struct Case {
        const char* name;
        float levelAge;  // when the tractor is lifted and turned
        bool airborne;
        bool follows;
    };
    const Case cases[] = {
        {"airborne after the first second", 1.5f, true, false},
        {"dropped in at the start", 0.1f, true, true},
        {"on the ground", 1.5f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("");
        Ground();
        vehicle::Vehicle* v = Tractor();
        ASSERT_TRUE(v);
        Drivo_Camera* cam = SpawnCamera();  // the scene manager hands it the tractor
        ASSERT_TRUE(cam);
        ASSERT_EQ(cam->cameraTarget.Vehicle(), v);
        Run(c.levelAge);
        // Lifted first (the wheels see it at the next physics step), then turned in the air.
        const Vec3 at{0, c.airborne ? 40.0f : 0.0f, 0};
        vehicle::Teleport(v->Object(), at);
        Frames(3);
        float heading = 90;
        vehicle::Teleport(v->Object(), at, &heading);
        Run(0.5f);
        EXPECT_EQ(v->IsGrounded(), !c.airborne);
        float turned = Signed(cam->LastRotation().EulerAngles().y);
        if (c.follows) {
            EXPECT_GT(turned, 60);
        } else {
            EXPECT_LT(std::fabs(turned), 1);
        }
    }
}

TEST_F(ChaseView, DynamicOffsetDropsBackAgainstTheForwardAcceleration) {
    struct Case {
        bool dynamic;
        float behind;
    };
    for (Case c : {Case{true, -12.25f}, Case{false, -12}}) {
        SCOPED_TRACE(c.dynamic);
        vehicle::Vehicle* v = BareVehicle();
        v->Object().AddComponent<CameraTestPusher>()->accelerationZ = 5;
        Drivo_Camera* cam = Follow(v);
        ASSERT_TRUE(cam);
        cam->TPSDynamic = c.dynamic;
        Run(3);
        EXPECT_NEAR(cam->acceleration.z, 5, 0.01f);
        EXPECT_NEAR(cam->acceleration_Smoothed.z, 5, 0.02f);
        Vec3 offset = Root(cam).Position() - v->GetTransform().Position();
        EXPECT_NEAR(offset.z, c.behind, 0.01f);
        EXPECT_NEAR(offset.y, 4.7f, 0.01f);
        engine->DestroyNow(&cam->Object());
        engine->DestroyNow(&v->Object());
    }
}

TEST_F(ChaseView, AWallBetweenVehicleAndCameraPullsTheRootInFrontOfIt) {
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = Follow(v);
    ASSERT_TRUE(cam);
    Run(0.5f);
    SceneObject* wall = Wall({0, 0, -6}, {20, 20, 1});  // its near face at z = −5.5
    Run(0.5f);
    // Where the line from the vehicle to (0, 4.7, −12) meets the face, 0.2 out from it along
    // the face's normal, on the vehicle's side.
    ExpectNear(Root(cam).Position(), {0, 4.7f * 5.5f / 12.0f, -5.3f}, 0.01f);
    EXPECT_NEAR(Signed(Root(cam).EulerAngles().x), 16.6f, 1e-3f);
    engine->DestroyNow(wall);
    Frames(2);
    ExpectNear(Root(cam).Position(), {0, 4.7f, -12}, 0.01f);
}

TEST_F(ChaseView, OnlyFirmSidewaysImpactsShakeTheView) {
    struct Case {
        const char* name;
        Vec3 velocity, normal;
        CameraMode mode;
        float shake;  // |collisionPos| right after the impact
    };
    const Case cases[] = {
        // 20 × (5 / 30) against the impact, in the root's axes.
        {"side wall at 20", {20, 0, 0}, {-1, 0, 0}, CameraMode::TPS, 20.0f * 5 / 30},
        {"hard landing", {0, -50, 0}, {0, 1, 0}, CameraMode::TPS, 0},
        {"soft knock at 4", {4, 0, 0}, {-1, 0, 0}, CameraMode::TPS, 0},
        {"side wall in the fixed view", {20, 0, 0}, {-1, 0, 0}, CameraMode::FIXED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vehicle::Vehicle* v = BareVehicle();
        Drivo_Camera* cam = Follow(v);
        ASSERT_TRUE(cam);
        cam->ChangeCamera(c.mode);
        Frames(2);
        vehicle::Vehicle::OnPlayerCollision.Raise(*v, Impact(c.velocity, c.normal));
        EXPECT_NEAR(cam->CollisionPos().Length(), c.shake, 1e-3f);
        if (c.shake > 0) {
            EXPECT_LT(cam->CollisionPos().x, -3);  // away from the impact
            Run(0.1f);
            EXPECT_GT(cam->pivot->GetTransform().LocalPosition().Length(), 0.5f);
            Run(1.2f);
            EXPECT_LT(cam->pivot->GetTransform().LocalPosition().Length(), 0.05f);
        }
        // A contact-less record is ignored.
        vehicle::Vehicle::OnPlayerCollision.Raise(*v, Collision{});
        engine->DestroyNow(&cam->Object());
        engine->DestroyNow(&v->Object());
    }
}

}  // namespace
}  // namespace furrow::test

namespace furrow::test {
namespace {

// The content's tractor on flat ground, followed with auto-focus (the view the level shows).
class ChaseViewOnGround : public CameraTest {
protected:
    Drivo_Camera* Begin() {
        Start("");  // a fresh engine for each case
        Ground();
        v = Tractor();
        if (!v) return nullptr;
        Drivo_Camera* cam = SpawnCamera(true);
        Run(4);  // past the first second and the auto-focus
        return cam;
    }
    Vec3 Middle() {
        Bounds box;
        EXPECT_TRUE(vehicle::BoundsBox(v->GetTransform(), box));
        return box.center;
    }
    vehicle::Vehicle* v = nullptr;
};

TEST_F(ChaseViewOnGround, TheLowestOrbitPitchKeepsTheViewAboveTheGround) {
    for (bool occlusion : {true, false}) {
        SCOPED_TRACE(occlusion ? "occlusion on" : "occlusion off");
        Drivo_Camera* cam = Begin();
        ASSERT_TRUE(cam);
        cam->useOcclusion = occlusion;
        cam->OnDrag(0, 1e5f);  // the pitch stops at minOrbitY
        Run(1);
        ASSERT_EQ(cam->OrbitY(), cam->minOrbitY);
        const Vec3 p = cam->GetTransform().Position();
        EXPECT_GE(p.y, 0.15f) << "at " << p.x << ", " << p.y << ", "
                              << p.z;  // the ground's top is at 0
        EXPECT_LT(p.y, 0.5f);
        EXPECT_LT(p.z, -8);  // still behind the tractor
    }
}

TEST_F(ChaseViewOnGround, TheViewRisesOverDrawnTerrainEvenWithoutOcclusionTests) {
    Drivo_Camera* cam = Begin();
    ASSERT_TRUE(cam);
    cam->useOcclusion = false;
    // A 12 m bank behind the tractor, from z = −6 back; drawn only, so no line cast meets it.
    SceneObject* bank = engine->CreateObject("Bank");
    bank->GetTransform().SetPosition({-32, 0, -38});
    const int n = 33;
    std::vector<float> heights(n * n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) heights[z * n + x] = z * 2.0f < 32 ? 0.6f : 0.0f;
    auto* drawn = bank->AddComponent<TerrainRenderer>();
    drawn->SetHeights(n, {64, 20, 64}, heights);
    Run(0.2f);
    const Vec3 p = cam->GetTransform().Position();
    ASSERT_LT(p.z, -8);
    EXPECT_GE(p.y, drawn->SampleHeight(p) + 0.15f) << "at " << p.x << ", " << p.y << ", " << p.z;
    EXPECT_LT(p.y, 12.5f);
}

TEST_F(ChaseViewOnGround, AWallBehindTheTractorKeepsTheViewAtItsHeightNotAtTheTyres) {
    Drivo_Camera* cam = Begin();
    ASSERT_TRUE(cam);
    const float freeHeight = cam->GetTransform().Position().y;
    Wall({0, 5, -5}, {20, 10, 1});  // its near face at z = −4.5, just behind the rear wheels
    Run(0.5f);
    const Vec3 p = cam->GetTransform().Position();
    EXPECT_NEAR(p.z, -4.3f, 0.01f);
    EXPECT_GT(p.y, Middle().y) << "at " << p.x << ", " << p.y << ", " << p.z;
    EXPECT_LT(p.y, freeHeight);
}

}  // namespace
}  // namespace furrow::test
