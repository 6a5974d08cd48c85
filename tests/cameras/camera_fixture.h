// Shared fixture of the chase camera's tests: a real Engine and PhysicsWorld on the game's
// content, the camera made from its template, and two kinds of vehicle: a bare one (a floating
// body whose velocity and attitude the test sets; no wheels, so never on the ground) and the
// content's tractors on a ground box. The store is in memory unless a test opens a SQLite file.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game.h"
#include "cameras/drivo_camera.h"
#include "core/core_types.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/scene_file.h"
#include "core/ui.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_types.h"
#include "engine/render/terrain_renderer.h"
#include "engine/storage/sqlite_prefs.h"
#include "packages/vehicle/camera_rigs.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/vehicle.h"
#include "packages/vehicle/vehicle_types.h"
#include "shell/vehicle_select.h"
#include "tests/support/temp_dir.h"

namespace furrow::test {

// Pushes its body forward with a steady acceleration every physics step.
class CameraTestPusher : public Script {
public:
    float accelerationZ = 0;
    void OnPhysicsStep() override {
        if (auto* b = GetComponent<RigidBody>())
            b->AddForce(GetTransform().Forward() * accelerationZ, ForceMode::Acceleration);
    }
};

class CameraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterGameTypes();  // the game's own set: the templates carry sound, upgrades and the
                              // camera
        RegisterType<CameraTestPusher>("CameraTestPusher");
    }

    CameraTest() { Start(""); }
    ~CameraTest() override {
        vehicle::InputManager::SetGamepadSource(nullptr);
        Stop();
    }

    // A fresh engine; with a path, its store is that SQLite file.
    void Start(const std::string& prefsPath) {
        Stop();
        EngineOptions o;
        o.contentDir = FURROW_CONTENT_DIR;
        std::unique_ptr<Prefs> prefs;
        if (!prefsPath.empty()) prefs = std::make_unique<Prefs>(OpenSqlitePrefs(prefsPath));
        engine = std::make_unique<Engine>(o, std::move(prefs));
        world = std::make_unique<PhysicsWorld>();
        engine->SetPhysics(world.get());
    }
    void Stop() {
        world.reset();  // before its engine
        engine.reset();
    }
    // A SQLite store file in the test's own folder, for Start.
    std::string StorePath() const {
        EXPECT_FALSE(dir_.Path().empty());
        return dir_.Path() + "/prefs.sqlite";
    }

    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine->RunFrame(dt);
    }
    void Run(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }

    // The camera from its template; TPSAutoFocus off unless asked for, so the chase distance
    // and height keep their defaults. Unless `tunedView`, the view values the template tunes
    // (pitch, offset, fields of view, orbit reset) go back to the type's own, so a test can
    // check the view's arithmetic against round numbers.
    Drivo_Camera* SpawnCamera(bool autoFocus = false, bool tunedView = false) {
        std::string error;
        auto t = LoadAsset<Template>("ChaseCamera", error);
        EXPECT_TRUE(t) << error;
        if (!t) return nullptr;
        SceneObject* o = engine->Instantiate(*t);
        Drivo_Camera* cam = o ? o->GetComponent<Drivo_Camera>() : nullptr;
        if (!cam) return nullptr;
        cam->TPSAutoFocus = autoFocus;
        if (!tunedView) {
            const Drivo_Camera plain;
            cam->TPSPitch = plain.TPSPitch;
            cam->TPSOffset = plain.TPSOffset;
            cam->TPSMinimumFOV = plain.TPSMinimumFOV;
            cam->TPSMaximumFOV = plain.TPSMaximumFOV;
            cam->orbitReset = plain.orbitReset;
            cam->orbitResetDelay = plain.orbitResetDelay;
            cam->orbitResetAtAnySpeed = plain.orbitResetAtAnySpeed;
        }
        return cam;
    }

    // A camera past its first second, handed `v` and run `frames` more frames. The bare vehicle
    // never touches the ground, so the free-fall rule is off unless a test is about it.
    Drivo_Camera* FollowAfterFirstSecond(vehicle::Vehicle* v, int frames) {
        Drivo_Camera* cam = SpawnCamera();
        if (!cam) return nullptr;
        cam->TPSFreeFall = false;
        Run(1.1f);
        cam->SetTarget(v);
        Frames(frames);
        return cam;
    }

    // A floating vehicle: a body without gravity or drag, a 1 m box collider and a box mesh of
    // `size` (what the bounds measure sees). Untagged unless `player`, so it is not registered
    // with the scene manager and tests hand it to the camera themselves.
    vehicle::Vehicle* BareVehicle(Vec3 at = {}, Quat rotation = Quat::Identity(),
                                  bool anchors = false, Vec3 size = {1, 1, 1},
                                  bool player = false) {
        SceneObject* o = engine->CreateObject("Vehicle");
        if (player) o->SetTag("Player");
        o->GetTransform().SetPositionAndRotation(at, rotation);
        RigidBody* body = o->AddComponent<RigidBody>();
        body->useGravity = false;
        body->mass = 1000;
        body->angularDrag = 0;
        o->AddComponent<BoxCollider>();
        SceneObject* look = engine->CreateObject("Body", &o->GetTransform());
        look->GetTransform().SetLocalScale(size);
        look->AddComponent<MeshFilter>()->sharedMesh = MeshLibrary::Build("box");
        look->AddComponent<MeshRenderer>();
        if (anchors) {
            SceneObject* hood = engine->CreateObject("HoodCamera", &o->GetTransform());
            hood->GetTransform().SetLocalPosition({0, 1.5f, 0.5f});
            hood->AddComponent<vehicle::HoodCamera>();
            SceneObject* wheel = engine->CreateObject("WheelCamera", &o->GetTransform());
            wheel->GetTransform().SetLocalPosition({3, 0.5f, 0});
            wheel->AddComponent<vehicle::WheelCamera>();
        }
        auto* v = o->AddComponent<vehicle::Vehicle>();
        // The vehicle applies the package's starting body values when it is made; this one
        // keeps a body that neither drags nor damps, so the test's velocities stay exact.
        body->mass = 1000;
        body->drag = 0;
        body->angularDrag = 0;
        return v;
    }

    // One of the content's tractors, tagged "Player": it registers with the scene manager,
    // which hands it to the camera.
    vehicle::Vehicle* Tractor(Vec3 at = {}, Quat rotation = Quat::Identity()) {
        std::string error;
        auto t = LoadAsset<Template>("Tractor0", error);
        EXPECT_TRUE(t) << error;
        SceneObject* o = t ? engine->Instantiate(*t, at, rotation) : nullptr;
        return o ? o->GetComponent<vehicle::Vehicle>() : nullptr;
    }

    // A static box whose top face is at y = 0.
    SceneObject* Ground() { return Wall({0, -0.5f, 0}, {600, 1, 600}); }
    SceneObject* Wall(Vec3 center, Vec3 size) {
        SceneObject* g = engine->CreateObject("Wall");
        g->GetTransform().SetPosition(center);
        g->AddComponent<BoxCollider>()->size = size;
        return g;
    }

    static Collision Impact(Vec3 relativeVelocity, Vec3 normal) {
        Collision c;
        c.relativeVelocity = relativeVelocity;
        c.contacts.push_back({Vec3(), normal, 0});
        return c;
    }

    static void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
    // Signed angle in degrees, (-180, 180].
    static float Signed(float degrees) { return Mathf::DeltaAngle(0, degrees); }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<PhysicsWorld> world;

private:
    TempDir dir_{"furrow-camera"};
};

}  // namespace furrow::test
