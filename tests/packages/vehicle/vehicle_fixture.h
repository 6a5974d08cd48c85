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
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_types.h"
#include "packages/vehicle/drivo_input_manager.h"
#include "packages/vehicle/drivo_scene_manager.h"
#include "packages/vehicle/drivo_trailer.h"
#include "packages/vehicle/drivo_vehicle.h"
#include "packages/vehicle/vehicle_controller_2017.h"
#include "engine/audio/audio_source.h"
#include "packages/vehicle/vehicle_types.h"
#include "shell/color_picker.h"
#include "shell/customisation.h"
#include "shell/vehicle_select.h"

namespace furrow::test {

// Captures warnings and errors written while it lives.
class LogCapture {
public:
    LogCapture() {
        id_ = Log::AddSink([this](LogLevel level, std::string_view text) {
            if (level != LogLevel::Info) lines.emplace_back(text);
        });
    }
    ~LogCapture() { Log::RemoveSink(id_); }
    std::string All() const {
        std::string out;
        for (auto& l : lines) out += l + "\n";
        return out;
    }
    std::vector<std::string> lines;

private:
    int id_;
};

class VehicleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterCoreTypes();
        RegisterPhysicsTypes();
        RegisterRenderTypes();
        RegisterMeshBuilders();
        RegisterAudioTypes();  // the templates carry their engine sound
        RegisterVehicleTypes();
        UpgradeLoader::Register();  // the templates carry the garage's upgrade tables
        RegisterCustomisationTypes();  // and their accessories and paint loader
        ColorLoader::Register();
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

    SceneObject* Spawn(const std::string& templateName, Vec3 position = {}, Quat rotation = Quat::Identity()) {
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

    Drivo_InputManager& Inputs() { return Drivo_InputManager::Instance(); }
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
