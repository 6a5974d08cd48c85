// The scene manager and the camera it drives, the camera rigs, the settings asset and the
// content files.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "packages/vehicle/camera_rigs.h"
#include "packages/vehicle/follow_camera.h"
#include "tests/packages/vehicle/vehicle_fixture.h"
#include "tests/support/temp_dir.h"

namespace furrow::test {
namespace {

// Tests of how player vehicles reach the scene manager and the camera, then of the camera rigs,
// the bounds measure, the settings asset and the shipped content. They spawn the real templates,
// so a change to the content files can fail them as well as a change to the code. Several
// expectations follow a spawn or a destroy with no frame between, which means the manager has to
// react at once.
class VehicleScene : public VehicleTest {
protected:
    // Made on request rather than in the fixture's setup, because some tests depend on whether the
    // camera or the vehicle comes first.
    vehicle::FollowCamera* Camera() {
        return engine.CreateObject("MainCamera")->AddComponent<vehicle::FollowCamera>();
    }
};

TEST_F(VehicleScene, CameraIsToldOfThePlayerVehicleWhicheverComesFirst) {
    struct Case {
        const char* name;
        bool cameraFirst;
    };
    // Both objects are destroyed at the end of a pass, so the second order starts without the
    // first one's camera or vehicle.
    for (Case c : {Case{"camera first", true}, Case{"vehicle first", false}}) {
        SCOPED_TRACE(c.name);
        vehicle::FollowCamera* cam = c.cameraFirst ? Camera() : nullptr;
        SceneObject* tractor = Spawn("Tractor1");
        if (!cam) cam = Camera();
        vehicle::Vehicle* v = tractor->GetComponent<vehicle::Vehicle>();
        EXPECT_EQ(cam->Target(), v);
        EXPECT_EQ(vehicle::SceneManager::Instance().ActivePlayerVehicle(), v);
        engine.DestroyNow(tractor);
        // Checked right after DestroyNow: the camera must let go of the vehicle at once, or its
        // target would point to a destroyed component.
        EXPECT_EQ(cam->Target(), nullptr);
        EXPECT_EQ(vehicle::SceneManager::Instance().ActivePlayerVehicle(), nullptr);
        engine.DestroyNow(&cam->Object());
    }
}

TEST_F(VehicleScene, TheLatestPlayerVehicleIsFollowedAndTheEarlierOneResumes) {
    vehicle::FollowCamera* cam = Camera();
    SceneObject* first = Spawn("Tractor0");
    SceneObject* second = Spawn("Tractor2", {10, 0, 0});
    // The template is tagged "Player", so the tag is changed after the spawn, and switching the
    // object off and on makes it enter the scene again without it.
    SceneObject* other = Spawn("Tractor3", {-10, 0, 0});
    other->SetTag("Untagged");  // not a player's: never followed
    other->SetActive(false);
    other->SetActive(true);
    EXPECT_EQ(cam->Target(), second->GetComponent<vehicle::Vehicle>());
    // Switching off the latest vehicle hands the camera back to the earlier one, which was never
    // removed.
    second->SetActive(false);
    EXPECT_EQ(cam->Target(), first->GetComponent<vehicle::Vehicle>());
    // The second tractor is still inactive here, so no player vehicle is left to fall back on.
    engine.DestroyNow(first);
    EXPECT_EQ(cam->Target(), nullptr);
    second->SetActive(true);
    EXPECT_EQ(cam->Target(), second->GetComponent<vehicle::Vehicle>());
    // One manager for the scene however it is reached.
    EXPECT_EQ(engine.FindObjectsOfType<vehicle::SceneManager>(true).size(), 1u);
}

TEST_F(VehicleScene, PlayerCollisionEventCarriesTheVehicleAndTheRecord) {
    Ground();
    SceneObject* wall = engine.CreateObject("Wall");
    // The wall stands on the ground with its near face at z = 11.5, straight ahead of a tractor
    // that starts at the origin facing +z.
    wall->GetTransform().SetPosition({0, 1.5f, 12});
    wall->AddComponent<BoxCollider>()->size = {10, 3, 1};
    vehicle::Vehicle* v = Spawn("Tractor0")->GetComponent<vehicle::Vehicle>();
    std::vector<std::string> hits;
    // The handler captures `v` and `hits` by reference and the event is static, so it is removed
    // as soon as the drive is over.
    int id = vehicle::Vehicle::OnPlayerCollision.Add(
        *wall, [&](vehicle::Vehicle& who, const Collision& c) {
            if (&who == v && c.object) hits.push_back(c.object->Name());
        });
    Drive(1, 0, 0);
    Run(5);
    vehicle::Vehicle::OnPlayerCollision.Remove(id);
    // Searches the list instead of comparing it whole, since the tractor may touch other things,
    // such as the ground, and report them too.
    EXPECT_NE(std::find(hits.begin(), hits.end(), "Wall"), hits.end());
}

TEST_F(VehicleScene, RigsAreMadeOnDemandOnceAndTheFixedRigFindsAClearView) {
    Ground();
    vehicle::Vehicle* v = Spawn("Tractor0")->GetComponent<vehicle::Vehicle>();
    vehicle::FixedCamera& fixed = vehicle::FixedCamera::Instance();
    // The same address twice: the second call must return the rig made by the first.
    EXPECT_EQ(&vehicle::FixedCamera::Instance(), &fixed);
    vehicle::CinematicCamera& cine = vehicle::CinematicCamera::Instance();
    EXPECT_EQ(&vehicle::CinematicCamera::Instance(), &cine);
    EXPECT_TRUE(cine.Pivot().Parent() == &cine.GetTransform());

    // A wall hides the right-hand side ahead: the rig takes the left.
    SceneObject* wall = engine.CreateObject("Wall");
    // The wall fills x from 3 to 4 and z from 15 to 45, up to a height of 4. A straight line from
    // the origin to (7, 30) meets it at x = 3.5, z = 15, so the point tested below is hidden.
    wall->GetTransform().SetPosition({3.5f, 2, 30});
    wall->AddComponent<BoxCollider>()->size = {1, 4, 30};
    // A new collider joins the physics world at the next step, so frames must run before the rig
    // looks for a clear view.
    Run(0.5f);
    fixed.ChangePosition();
    Vec3 spot = fixed.GetTransform().Position();
    EXPECT_LT(spot.x, 0);
    EXPECT_GT(spot.z, 10);
    EXPECT_TRUE(fixed.Sees(spot));
    EXPECT_FALSE(fixed.Sees({7, 2.5f, 30}));
    // Tracking turns it to face the vehicle.
    fixed.canTrackNow = true;
    Run(0.1f);
    Vec3 toVehicle = (v->GetTransform().Position() - spot).Normalized();
    // A dot product of 0.95 between unit vectors allows the rig to be about 18 degrees off the
    // vehicle.
    EXPECT_GT(Dot(fixed.GetTransform().Forward(), toVehicle), 0.95f);

    // The cinematic pivot circles the vehicle and its view narrows and widens.
    float lo = 1e9f, hi = -1e9f;
    // Ten seconds of frames, long enough for the view to show a swing of more than 10 degrees
    // between its narrowest and widest.
    for (int i = 0; i < 60 * 10; ++i) {
        engine.RunFrame(1 / 60.f);
        lo = std::min(lo, cine.TargetFieldOfView());
        hi = std::max(hi, cine.TargetFieldOfView());
        Vec3 offset = cine.Pivot().Position() - v->GetTransform().Position();
        // Height is left out: the pivot keeps its radius in the ground plane.
        EXPECT_NEAR(std::hypot(offset.x, offset.z), cine.radius, 0.3f);
    }
    EXPECT_LT(lo, hi - 10);
}

TEST_F(VehicleScene, BoundsMeasureTakesTheLargestSideOfRenderersOrColliders) {
    SceneObject* root = engine.CreateObject("Thing");
    // The collider sits on a child and the root has nothing of its own, so the measure has to
    // search the hierarchy. Of the sides 2, 1 and 1 it must return 2.
    SceneObject* a = engine.CreateObject("A", &root->GetTransform());
    a->AddComponent<BoxCollider>()->size = {2, 1, 1};
    Run(0.1f);  // the collider joins the world at the next step
    EXPECT_NEAR(vehicle::MeasureBounds(root->GetTransform()), 2,
                0.05f);  // no renderer: the collider's box
    SceneObject* tractor = Spawn("Tractor4");
    float size = vehicle::MeasureBounds(tractor->GetTransform());
    // About the tractor's length: wheelbase 3.3 m plus the wheels.
    EXPECT_GT(size, 4.5f);
    EXPECT_LT(size, 7.0f);
    // A hidden part does not count.
    SceneObject* aerial = engine.CreateObject("Aerial", &tractor->GetTransform());
    // Stretches the box along y far past the tractor's own size, so the result shows at once
    // whether this part was counted.
    aerial->GetTransform().SetLocalScale({1, 20, 1});
    aerial->AddComponent<MeshFilter>()->mesh = AssetRef<Mesh>("box", MeshLibrary::Build("box"));
    aerial->AddComponent<MeshRenderer>();
    EXPECT_GT(vehicle::MeasureBounds(tractor->GetTransform()), 19);
    aerial->SetActive(false);
    EXPECT_NEAR(vehicle::MeasureBounds(tractor->GetTransform()), size, 1e-3f);
}

TEST_F(VehicleScene, SettingsAssetLoadsAndAMissingOneIsRetried) {
    // Drops the cached asset, so the next Instance call reads the file whatever earlier tests left
    // behind.
    vehicle::Drivo_InitialSettings::Forget();
    vehicle::Drivo_InitialSettings* s = vehicle::Drivo_InitialSettings::Instance();
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->forwardStiffness, 1.25f);
    EXPECT_FLOAT_EQ(s->suspensionSpring, 45000);
    EXPECT_EQ(s->interpolation, vehicle::Interpolation::Interpolate);
    // The vehicle took them: friction, and springs scaled to its 3200 kg.
    vehicle::Vehicle* v = Spawn("Tractor0")->GetComponent<vehicle::Vehicle>();
    WheelCollider* w = v->Wheels()[0].Get();
    EXPECT_FLOAT_EQ(w->sidewaysFriction.extremumSlip, s->sidewaysExtremumSlip);
    // The spring grows with the vehicle's mass relative to the settings' mass: a vehicle twice as
    // heavy as s->mass would get 90000 instead of 45000. Friction is taken over unscaled.
    EXPECT_FLOAT_EQ(w->suspensionSpring, s->suspensionSpring * 3200 / s->mass);
    EXPECT_FLOAT_EQ(v->Body()->mass, 3200);
    EXPECT_TRUE(v->Body()->interpolate);

    namespace fs = std::filesystem;
    TempDir folder("furrow-drivo-settings");
    ASSERT_FALSE(folder.Path().empty());
    const fs::path dir = folder.Path();
    fs::create_directories(dir / "resources" / "Drivo Assets");
    SetContentDir(dir.string());
    // Changing the folder is not enough: without Forget, Instance could still hand out the
    // settings loaded from the real content.
    vehicle::Drivo_InitialSettings::Forget();
    EXPECT_EQ(vehicle::Drivo_InitialSettings::Instance(), nullptr);
    const fs::path file = dir / "resources" / "Drivo Assets" / "Drivo_InitialSettings.json";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // Instance reads it. A file of another type must count as no settings.
    std::ofstream(file) << R"({"type": "SomethingElse", "fields": {}})";
    EXPECT_EQ(vehicle::Drivo_InitialSettings::Instance(), nullptr);
    std::ofstream(file)
        << R"({"type": "Drivo_InitialSettings", "fields": {"mass": 900, "interpolation": "None"}})";
    // No Forget since the failed attempts: a failure must not be remembered, so the corrected file
    // is picked up by this call.
    vehicle::Drivo_InitialSettings* again = vehicle::Drivo_InitialSettings::Instance();
    ASSERT_TRUE(again);
    EXPECT_FLOAT_EQ(again->mass, 900);
    EXPECT_FLOAT_EQ(again->forwardExtremumSlip, 0.375f);  // unset fields keep their defaults
    EXPECT_EQ(again->interpolation, vehicle::Interpolation::None);
    // The content folder and the cached settings are shared by the whole process. Both are put
    // back so that later tests do not look in the temporary folder or get the 900 kg settings.
    SetContentDir(FURROW_CONTENT_DIR);
    vehicle::Drivo_InitialSettings::Forget();
}

TEST_F(VehicleScene, ContentLoadsWithoutAnyLogFault) {
    // Starts before the first spawn, so warnings from loading, from the frames run later and from
    // the scene change all end up in the check at the end.
    LogCapture log(LogLevel::Warning);
    struct Spec {
        float mass, power, top;
    };
    std::vector<Spec> seen;
    for (int i = 0; i < 5; ++i) {
        std::string name = "Tractor" + std::to_string(i);
        SCOPED_TRACE(name);
        // Ten metres apart, so the tractors do not overlap while they share the scene.
        SceneObject* t = Spawn(name, {i * 10.0f, 0, 0});
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Tag(), "Player");
        auto* v = t->GetComponent<vehicle::Vehicle>();
        auto* tune = t->GetComponent<vehicle::VehicleController2017>();
        ASSERT_TRUE(v && tune);
        ASSERT_EQ(v->Wheels().size(), 4u);
        // The sign of a wheel's local z tells front from rear, and the rear radius must be more
        // than 1.3 times the front one.
        float front = 0, rear = 0;
        for (auto& w : v->Wheels())
            (w->GetTransform().LocalPosition().z > 0 ? front : rear) = w->radius;
        EXPECT_GT(rear, front * 1.3f);
        for (const char* marker : {"Front", "Back"}) {
            SceneObject* m = engine.FindByName(marker);
            auto found = engine.FindAllWithTag(marker);
            // Earlier tractors stay in the scene, so the number of markers grows by one per pass:
            // with the third tractor, i = 2, there must be 3.
            EXPECT_EQ(found.size(), static_cast<size_t>(i + 1)) << marker;
            ASSERT_TRUE(m && m->GetComponent<BoxCollider>());
            EXPECT_TRUE(m->GetComponent<BoxCollider>()->isTrigger);
        }
        EXPECT_TRUE(t->GetTransform().Find("Body")->Object().GetComponent<BoxCollider>());
        EXPECT_TRUE(t->GetTransform().Find("Cabin")->Object().GetComponent<BoxCollider>());
        EXPECT_TRUE(t->GetComponentInChildren<vehicle::HitchPoint>());
        EXPECT_TRUE(t->GetComponentInChildren<vehicle::HoodCamera>());
        EXPECT_TRUE(t->GetComponentInChildren<vehicle::WheelCamera>());
        seen.push_back({v->Body()->mass, tune->enginePower, tune->maxSpeed});
    }
    // Compares each pair once: five tractors make ten pairs, and none may share a mass or a top
    // speed.
    for (size_t a = 0; a < seen.size(); ++a) {
        for (size_t b = a + 1; b < seen.size(); ++b) {
            EXPECT_NE(seen[a].mass, seen[b].mass);
            EXPECT_NE(seen[a].top, seen[b].top);
        }
    }
    SceneObject* trailer = Spawn("Trailer", {0, 0, -20});
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->GetComponentsInChildren<WheelCollider>().size(), 4u);
    EXPECT_EQ(engine.FindAllWithTag("Trailer").size(), 1u);
    EXPECT_NE(trailer->GetComponent<vehicle::Trailer>()->coupling.Get(), trailer);
    // Lets all the spawned objects live through 60 frames, so faults logged while running are
    // caught, not just those from loading.
    Run(1);
    EXPECT_TRUE(engine.LoadSceneNow("TestTrack"));
    Run(1);
    EXPECT_TRUE(engine.FindWithTag("MainCamera"));
    EXPECT_TRUE(engine.FindWithTag("Player"));
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

}  // namespace
}  // namespace furrow::test
