// The trailer and vehicle aids: named cameras, the centre-of-mass button, the horn, the free
// viewer and the trailer body, on small scenes of their own and on the real level.
#include "core/engine.h"
#include "core/time.h"
#include "core/ui.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "missions/auto_mobile_color_grading.h"
#include "missions/camera_manager.h"
#include "missions/flash_light.h"
#include "missions/move_center_of_mass.h"
#include "missions/player.h"
#include "missions/trailer.h"
#include "missions/trailer_camera.h"
#include "missions/vehicle_horn.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/trailer.h"
#include "tests/shell/shell_fixture.h"

namespace furrow::test {
namespace {

std::string CameraObject(const std::string& name, bool graded) {
    std::string grading = graded ? R"(, {"type": "AutoMobileColorGrading", "enabled": false})" : "";
    return R"({"name": ")" + name + R"(", "components": [{"type": "Camera"})" + grading + "]}";
}

class CameraManagerTest : public ShellTest {
protected:
    // Three cameras (the last graded) and a manager naming `names`, starting on `id`.
    void Open(const std::string& names, int id) {
        std::string scene =
            "[" + CameraObject("CamA", false) + ", " + CameraObject("CamB", false) + ", " +
            CameraObject("CamC", true) +
            R"(, {"name": "Cameras", "components": [{"type": "CameraManager", "fields": {
                  "camerasName": )" +
            names + R"(, "CameraID": )" + std::to_string(id) + "}}]}]";
        Start("Cams", "none", 1080, 2340, false, WriteContent({{"Cams", scene}}));
        Frames(2);  // the cameras are looked up once the first frame has ended
        manager = CameraManager::Find();
        ASSERT_TRUE(manager && manager->IsReady());
    }
    bool On(const char* name) { return At(name)->GetComponent<Camera>()->IsEnabled(); }
    std::vector<bool> Enabled() { return {On("CamA"), On("CamB"), On("CamC")}; }
    CameraManager* manager = nullptr;
};

TEST_F(CameraManagerTest, NextCamWrapsAndGradesByTheStoredSetting) {
    Open(R"(["CamA", "CamB", "CamC"])", 1);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, false}));
    E().Store().SetInt("amplifyColor", 3);
    manager->NextCam();
    EXPECT_EQ(manager->CameraID, 2);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(At("CamC")->GetComponent<AutoMobileColorGrading>()->IsEnabled());
    EXPECT_EQ(AutoMobileColorGrading::EnabledCount(), 1);
    manager->NextCam();  // 2 of 3 wraps to 0
    EXPECT_EQ(manager->CameraID, 0);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false}));
    // Showing another camera does not change CameraID; a locked manager does not switch.
    manager->ActivateCam(2);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(manager->CameraID, 0);
    manager->canChangeCamera = false;
    manager->NextCam();
    EXPECT_EQ(manager->CameraID, 0);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true}));
    // With the setting off the graded camera comes up plain.
    manager->canChangeCamera = true;
    E().Store().SetInt("amplifyColor", 0);
    manager->NextCam();
    manager->NextCam();
    EXPECT_TRUE(On("CamC"));
    EXPECT_FALSE(At("CamC")->GetComponent<AutoMobileColorGrading>()->IsEnabled());
    EXPECT_EQ(AutoMobileColorGrading::EnabledCount(), 0);
}

TEST_F(CameraManagerTest, TheGradeTintsTheLightAndGivesItBackWithItsScene) {
    Open(R"(["CamA", "CamB", "CamC"])", 1);
    const Color plain = RenderSettings::ambientLight;
    E().Store().SetInt("amplifyColor", 3);
    manager->NextCam();
    EXPECT_NE(RenderSettings::ambientLight.b, plain.b);
    E().LoadSceneNow("Cams");  // the graded camera goes with its scene
    EXPECT_EQ(AutoMobileColorGrading::EnabledCount(), 0);
    EXPECT_EQ(RenderSettings::ambientLight.b, plain.b);
}

TEST_F(CameraManagerTest, MissingCamerasAreSkippedWithOneLine) {
    // An unknown name leaves its entry empty; switching onto it changes nothing.
    Open(R"(["CamA", "Nowhere"])", 0);
    EXPECT_EQ(Count("CameraManager: no camera named \"Nowhere\"; skipped."), 1);
    EXPECT_EQ(manager->CameraCount(), 1);
    manager->NextCam();
    EXPECT_EQ(Count("CameraManager NextCam: no camera 1 of 2; skipped."), 1);
    EXPECT_TRUE(On("CamA"));
    manager->ActivateCam(7);
    EXPECT_EQ(Count("CameraManager ActivateCam: no camera 7 of 2; skipped."), 1);
    EXPECT_TRUE(On("CamA"));
}

TEST_F(CameraManagerTest, ASwitchedOffCameraIsNotOffered) {
    Open(R"(["CamA", "CamB", "CamC"])", 0);
    At("CamB")->SetActive(false);
    EXPECT_EQ(manager->CameraCount(), 2);
    manager->NextCam();  // past CamB
    EXPECT_EQ(manager->CameraID, 2);
    manager->NextCam();
    EXPECT_EQ(manager->CameraID, 0);
    At("CamB")->SetActive(true);  // offered again once its object is on
    EXPECT_EQ(manager->CameraCount(), 3);
    manager->NextCam();
    EXPECT_EQ(manager->CameraID, 1);
    EXPECT_TRUE(On("CamB"));
}

TEST_F(CameraManagerTest, AnEmptyListDoesNothing) {
    Open("[]", 0);
    EXPECT_EQ(Count("CameraManager start: no camera 0 of 0; skipped."), 1);
    manager->NextCam();
    manager->ActivateCam(0);
    EXPECT_EQ(manager->CameraID, 0);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true}));  // as the scene made them
}

// A zone by the trailer, a "Player" body of two colliders on untagged children (2 m apart along
// z), and two cameras.
class TrailerCameraTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        std::string scene =
            "[" + CameraObject("CamA", false) + ", " + CameraObject("CamB", false) + R"(,
          {"name": "Cameras", "components": [{"type": "CameraManager", "fields": {"camerasName": ["CamA", "CamB"]}}]},
          {"name": "Checks", "children": [{"name": "C0"}]},
          {"name": "Level", "children": [{"name": "Manager", "tag": "Manager", "components": [{"type": "ParkingManager"}]}]},
          {"name": "HUD", "components": [{"type": "LevelObjective", "fields": {"cameraButton": "HUD/NextCam"}}],
           "children": [{"name": "NextCam", "components": [{"type": "Button"}]}]},
          {"name": "Arrow"},
          {"name": "View", "position": [6, 7.5, 25], "rotation": [30, 200, 0]},
          {"name": "Zone", "position": [0, 0, 20], "components": [
             {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 2]}},
             {"type": "TrailerCamera", "fields": {"cameraIndex": 1, "helpArrow": "Arrow", "checkPoints": "Checks"}}]},
          {"name": "FarZone", "position": [0, 0, 200], "components": [
             {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 2]}},
             {"type": "TrailerCamera", "fields": {"cameraIndex": 1, "viewPoint": "View"}}]},
          {"name": "Tractor", "tag": "Player", "components": [{"type": "RigidBody", "fields": {"isKinematic": true}}],
           "children": [
             {"name": "Hood", "position": [0, 0, 1], "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]},
             {"name": "Cab", "position": [0, 0, -1], "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]}]}])";
        Start("Zone", "none", 1080, 2340, false, WriteContent({{"Zone", scene}}));
        Frames(2);
        manager = CameraManager::Find();
        zone = At("Zone")->GetComponent<TrailerCamera>();
        ASSERT_TRUE(manager && zone);
    }
    // The tractor's centre at z, then a few physics steps.
    void MoveTo(float z) {
        At("Tractor")->GetTransform().SetPosition({0, 0, z});
        Frames(3);
    }
    bool On(const char* name) { return At(name)->GetComponent<Camera>()->IsEnabled(); }
    CameraManager* manager = nullptr;
    TrailerCamera* zone = nullptr;
};

TEST_F(TrailerCameraTest, ArrivesOnceAndLeavesWithTheLastCollider) {
    EXPECT_FALSE(Active("Checks"));  // hidden until the zone is reached
    auto* button = At("HUD/NextCam")->GetComponent<Button>();
    EXPECT_TRUE(Active("HUD/NextCam"));  // two cameras: the switch is shown
    EXPECT_TRUE(button->interactable);
    manager->NextCam();
    manager->NextCam();  // back on camera 0 with switching tried
    MoveTo(18.5f);       // the hood is in
    EXPECT_TRUE(On("CamB"));
    EXPECT_FALSE(On("CamA"));
    EXPECT_FALSE(manager->canChangeCamera);
    EXPECT_TRUE(Active("Checks"));
    EXPECT_FALSE(At("Arrow"));
    manager->NextCam();  // locked
    EXPECT_TRUE(On("CamB"));
    EXPECT_FALSE(button->interactable);
    MoveTo(20);  // both in
    MoveTo(22);  // the hood has left, the cab is still in: not left
    EXPECT_TRUE(On("CamB"));
    EXPECT_FALSE(manager->canChangeCamera);
    // Camera 0 comes back whatever CameraID held.
    manager->CameraID = 1;
    MoveTo(40);
    EXPECT_TRUE(On("CamA"));
    EXPECT_FALSE(On("CamB"));
    EXPECT_TRUE(manager->canChangeCamera);
    EXPECT_FALSE(zone->HasPlayerInside());
    EXPECT_TRUE(button->interactable);
    manager->NextCam();
    EXPECT_TRUE(On("CamA"));  // 1 wraps to 0
}

// A level with its own start places the shared hitch camera at its zone's view point: as the
// level starts (the camera switch offers it before the zone is reached) and on arrival.
TEST_F(TrailerCameraTest, TheZonesViewPointPlacesItsCamera) {
    Transform& cam = At("CamB")->GetTransform();
    const Transform& view = At("View")->GetTransform();
    auto atView = [&] {
        return Distance(cam.Position(), view.Position()) < 1e-4f &&
               std::fabs(Dot(cam.Rotation(), view.Rotation())) > 0.9999f;
    };
    Frames(2);
    EXPECT_TRUE(atView()) << "placed by the far zone as the level started";
    EXPECT_GT(Distance(At("CamA")->GetTransform().Position(), view.Position()), 1.0f)
        << "only the zone's camera moves";
    cam.SetPosition({0, 50, 0});
    MoveTo(20);
    EXPECT_TRUE(On("CamB"));
    EXPECT_EQ(cam.Position(), Vec3(0, 50, 0));  // this zone has no view point: the camera stays
    MoveTo(40);
    zone->viewPoint = Ref<SceneObject>(At("View"));
    MoveTo(20);
    EXPECT_TRUE(On("CamB"));
    EXPECT_TRUE(atView()) << "placed on arrival";
}

TEST_F(TrailerCameraTest, ADisabledZoneDoesNothing) {
    zone->SetEnabled(false);
    MoveTo(20);
    EXPECT_TRUE(manager->canChangeCamera);
    EXPECT_TRUE(On("CamA"));
    EXPECT_FALSE(Active("Checks"));
    EXPECT_TRUE(At("Arrow"));
}

TEST_F(ShellTest, MoveCenterOfMassDropsXAndMirrorsTheHeight) {
    const char* scene =
        R"([{"name": "Body", "components": [{"type": "RigidBody"}, {"type": "BoxCollider"},
        {"type": "MoveCenterOfMass", "fields": {"rb": "Body:RigidBody", "centerOfMass": "Body/Marker"}}],
        "children": [{"name": "Marker", "position": [0.4, 0.5, -1.2]}]},
      {"name": "Loose", "components": [{"type": "MoveCenterOfMass", "fields": {"rb": "Body:RigidBody"}}]}])";
    Start("Com", "none", 1080, 2340, false, WriteContent({{"Com", scene}}));
    Frames(1);
    auto* button = At("Body")->GetComponent<MoveCenterOfMass>();
    button->OnButtonClick();
    const Vec3 com = At("Body")->GetComponent<RigidBody>()->GetCenterOfMass();
    EXPECT_EQ(com, Vec3(0, -0.5f, -1.2f));
    EXPECT_EQ(button->Applied(), com);
    At("Loose")->GetComponent<MoveCenterOfMass>()->OnButtonClick();
    EXPECT_EQ(Count("MoveCenterOfMass on \"Loose\" needs its body and marker; skipped."), 1);
}

TEST_F(ShellTest, AidsWithoutAPlayersVehicleSayItOnce) {
    const char* scene =
        R"([{"name": "Horn", "components": [{"type": "VehicleHorn", "fields": {"horn": "horn"}}]},
      {"name": "Com", "components": [{"type": "MoveCenterOfMass", "fields": {"centerOfMass": "Com"}}]}])";
    Start("Empty", "none", 1080, 2340, false, WriteContent({{"Empty", scene}}));
    Frames(2);
    auto* horn = At("Horn")->GetComponent<VehicleHorn>();
    horn->HornOn();
    horn->kangnaterani();
    Frames(2);
    EXPECT_FALSE(horn->hornSource);
    EXPECT_EQ(Count("VehicleHorn: no player's vehicle to sound the horn on."), 1);
    At("Com")->GetComponent<MoveCenterOfMass>()->OnButtonClick();
    EXPECT_EQ(Count("MoveCenterOfMass on \"Com\" needs its body and marker; skipped."), 1);
}

// The real level, played with its trailer.
class LevelAidsTest : public ShellTest {
protected:
    void Open(bool dev = false) {
        Start("Garage", "none", 1080, 2340, dev);
        E().Store().SetInt("TruckLevelID", 0);
        E().Store().SetInt("LevelType", 0);
        E().Store().SetInt("TruckLevelNum", 1);
        E().LoadSceneNow("MainLevel");
        Seconds(1);
        player = E().FindWithTag("Player");
        trailer = At("TrailerLevels/Level0/Trailer");
        ASSERT_TRUE(player && trailer);
        body = trailer->GetComponent<Trailer>();
        ASSERT_TRUE(body);
    }
    void Press(Key key) {
        E().InputData().QueueKey(key, true);
        Frames(1);
        E().InputData().QueueKey(key, false);
        Frames(1);
    }
    std::vector<WheelCollider*> Wheels() {
        std::vector<WheelCollider*> out;
        for (auto& w : body->Wheel_Colliders) out.push_back(w.Get());
        return out;
    }
    SceneObject* player = nullptr;
    SceneObject* trailer = nullptr;
    Trailer* body = nullptr;
};

TEST_F(LevelAidsTest, TrailerWheelMeshesRideThePhysicsWheelsAndPushOnlyOnTheGround) {
    Open();
    ASSERT_EQ(Wheels().size(), 4u);
    ASSERT_TRUE(trailer->GetComponent<vehicle::Trailer>());  // the hitch sits beside it
    EXPECT_EQ(trailer->GetComponent<RigidBody>()->GetCenterOfMass(), body->centerOfMass);
    EXPECT_TRUE(trailer->GetComponent<RigidBody>()->interpolate);
    for (size_t i = 0; i < 4; ++i) {
        Vec3 p;
        Quat q;
        Wheels()[i]->GetWorldPose(p, q);
        EXPECT_LT(Distance(body->Wheel_Transforms[i]->GetTransform().Position(), p), 1e-3f);
    }
    for (WheelCollider* w : Wheels()) EXPECT_EQ(w->motorTorque, 0.0f);  // switched off
    body->SetActive(true);
    Frames(1);
    for (WheelCollider* w : Wheels()) {
        ASSERT_TRUE(w->IsGrounded());
        EXPECT_EQ(w->motorTorque, Trailer::kPushTorque);
    }
    // Lifted clear of the ground (the unhitched trailer is kinematic, so it stays up).
    trailer->GetTransform().SetPosition(trailer->GetTransform().Position() + Vec3(0, 3, 0));
    Frames(1);
    for (WheelCollider* w : Wheels()) {
        EXPECT_FALSE(w->IsGrounded());
        EXPECT_EQ(w->motorTorque, 0.0f);
    }
}

TEST_F(LevelAidsTest, SetActiveSwitchesTheLampsAndTheJointsBodyCollision) {
    Open();
    auto* lamps = trailer->AddComponent<FlashLight>();
    auto* hitch = trailer->GetComponent<vehicle::Trailer>();
    // Hitch it where it stands: the tractor waits a few metres in front of it.
    hitch->manualReach = 20;
    ASSERT_TRUE(hitch->TryHitch()) << "no hitch point within reach";
    Frames(1);
    HitchJoint* joint = trailer->GetComponent<HitchJoint>();
    ASSERT_TRUE(joint && joint->IsActive());
    body->SetActive(true);
    EXPECT_TRUE(lamps->isActive);
    EXPECT_TRUE(joint->enableCollision);
    Frames(2);
    EXPECT_TRUE(joint->IsActive());  // rebuilt with the new flag, still holding
    EXPECT_TRUE(hitch->IsAttached());
    body->SetActive(false);
    EXPECT_FALSE(lamps->isActive);
    EXPECT_FALSE(joint->enableCollision);
    EXPECT_FALSE(body->isActive);
}

TEST_F(LevelAidsTest, UnequalWheelListsAreSkippedWithOneLine) {
    Open();
    body->Wheel_Transforms.pop_back();
    Frames(3);
    EXPECT_EQ(Count("Trailer on \"TrailerLevels/Level0/Trailer\": 4 wheels but 3 wheel meshes."),
              1);
    body->Wheel_Colliders.clear();
    body->SetActive(true);
    Frames(1);  // nothing to do, nothing breaks
}

TEST_F(LevelAidsTest, HornOnHOnlyOutsideDeveloperMode) {
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer mode" : "player");
        Open(dev);
        E().Store().SetInt("TotalPassed", 7);
        auto* horn = E().FindObjectOfType<VehicleHorn>();
        ASSERT_TRUE(horn);
        AudioSource* source = horn->hornSource.Get();
        ASSERT_TRUE(source);
        EXPECT_EQ(&source->Object(), player);  // added to the player's vehicle
        Press(Key::H);
        EXPECT_EQ(source->IsPlaying(), !dev);
        // In developer mode H is the developer key's; in a level it deletes nothing either.
        EXPECT_EQ(E().Store().GetInt("TotalPassed"), 7);
        horn->kangnaterani();
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_EQ(source->clip.Name(), "horn2");
    }
}

TEST_F(LevelAidsTest, FreeViewFliesOnF6WithoutDrivingTheTractor) {
    Open(true);
    auto* viewer = E().FindObjectOfType<Player>(true);
    ASSERT_TRUE(viewer);
    const Vec3 parked = player->GetTransform().Position();
    Press(Key::F6);
    ASSERT_TRUE(viewer->IsFlying());
    const Vec3 from = viewer->GetTransform().Position();
    E().InputData().QueueKey(Key::W, true);
    Seconds(1);
    E().InputData().QueueKey(Key::W, false);
    Frames(1);
    const Vec3 moved = viewer->GetTransform().Position() - from;
    EXPECT_NEAR(moved.Length(), viewer->moveSpeed, 0.3f);  // 3 m in a second
    EXPECT_NEAR(viewer->GetTransform().EulerAngles().z, 0.0f, 1e-3f);
    EXPECT_LT(Distance(player->GetTransform().Position(), parked), 0.05f);
    Press(Key::F6);
    EXPECT_FALSE(viewer->IsFlying());
    EXPECT_FALSE(vehicle::InputManager::Instance().HasScriptedInput());
    // Without developer mode the key does nothing.
    Open(false);
    Press(Key::F6);
    EXPECT_FALSE(E().FindObjectOfType<Player>(true)->IsFlying());
}

}  // namespace
}  // namespace furrow::test
