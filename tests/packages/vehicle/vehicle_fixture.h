// Shared fixture of the driving package's tests: a real Engine with a real PhysicsWorld and the
// game's content folder, helpers to spawn the content's tractors and trailer, and drive them
// through the scene's input manager.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_file.h"
#include "core/script.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_types.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/scene_manager.h"
#include "packages/vehicle/trailer.h"
#include "packages/vehicle/vehicle.h"
#include "packages/vehicle/vehicle_controller_2017.h"
#include "packages/vehicle/vehicle_types.h"
#include "tests/support/log_capture.h"

namespace furrow::test {

class VehicleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterCoreTypes();
        RegisterPhysicsTypes();
        RegisterRenderTypes();
        RegisterMeshBuilders();
        RegisterAudioTypes();  // the templates carry their engine sound
        vehicle::RegisterVehicleTypes();
    }
    static EngineOptions Options() {
        EngineOptions o;
        o.contentDir = FURROW_CONTENT_DIR;
        return o;
    }

    VehicleTest() { engine.SetPhysics(&world); }

    void Run(float seconds) {
        int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) engine.RunFrame(1.0f / 60.0f);
    }

    std::shared_ptr<Template> LoadTemplate(const std::string& name) {
        std::string error;
        auto t = LoadAsset<Template>(name, error);
        EXPECT_TRUE(t) << error;
        return t;
    }

    SceneObject* Spawn(const std::string& templateName, Vec3 position = {},
                       Quat rotation = Quat::Identity()) {
        auto t = LoadTemplate(templateName);
        return t ? engine.Instantiate(*t, position, rotation) : nullptr;
    }

    // A static box whose top face is at y = 0, tilted by `rotation` about the origin.
    SceneObject* Ground(Quat rotation = Quat::Identity(), Vec3 size = {600, 1, 600}) {
        SceneObject* g = engine.CreateObject("Ground");
        g->GetTransform().SetPositionAndRotation(rotation * Vec3(0, -size.y * 0.5f, 0), rotation);
        g->AddComponent<BoxCollider>()->size = size;
        return g;
    }

    vehicle::InputManager& Inputs() { return vehicle::InputManager::Instance(); }
    void Drive(float throttle, float steer, float brake, float handbrake = 0) {
        Inputs().SetScriptedInput(throttle, steer, brake, handbrake);
    }

    static float Heading(const Transform& t) {
        Vec3 f = t.Forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    }

    Engine engine{Options(), nullptr};
    PhysicsWorld world;  // after the engine: it must go first
};

}  // namespace furrow::test
