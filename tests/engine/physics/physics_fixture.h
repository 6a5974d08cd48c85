// Shared fixture of the physics tests: a real Engine with a real PhysicsWorld, helpers to build
// bodies, ground and a four-wheel test vehicle, and a script that records physics events.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/script.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/terrain.h"
#include "engine/physics/wheel_collider.h"
#include "tests/support/log_capture.h"

namespace furrow::test {

// Records every physics event its object receives.
class EventRecorder : public Script {
public:
    struct Entry {
        std::string kind;   // "enter", "exit", "collision"
        std::string other;  // the other collider's object name
        Collision collision;
    };
    std::vector<Entry> entries;
    // Optional reaction to the first enter (e.g. switch the object off).
    std::function<void(EventRecorder&, Collider&)> onEnter;

    void OnTriggerEnter(Collider& other) override {
        entries.push_back({"enter", other.Object().Name(), {}});
        if (onEnter) onEnter(*this, other);
    }
    void OnTriggerExit(Collider& other) override {
        entries.push_back({"exit", other.Object().Name(), {}});
    }
    void OnCollisionBegin(const Collision& c) override {
        Collision copy = c;
        entries.push_back({"collision", c.collider ? c.collider->Object().Name() : "", copy});
    }
    int Count(const std::string& kind) const {
        int n = 0;
        for (auto& e : entries) n += e.kind == kind ? 1 : 0;
        return n;
    }
};

struct TestVehicle {
    SceneObject* root = nullptr;
    RigidBody* body = nullptr;
    WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right

    void Motor(float rear) {
        wheels[2]->motorTorque = rear;
        wheels[3]->motorTorque = rear;
    }
    void Steer(float degrees) {
        wheels[0]->steerAngle = degrees;
        wheels[1]->steerAngle = degrees;
    }
    void Brake(float torque) {
        for (auto* w : wheels) w->brakeTorque = torque;
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterCoreTypes();
        RegisterPhysicsTypes();
        RegisterType<EventRecorder>("TestEventRecorder");
    }

    PhysicsTest() { engine.SetPhysics(&world); }

    void Run(float seconds) {
        int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) engine.RunFrame(1.0f / 60.0f);
    }

    SceneObject* Object(const std::string& name, Vec3 position, Transform* parent = nullptr) {
        SceneObject* o = engine.CreateObject(name, parent);
        o->GetTransform().SetPosition(position);
        return o;
    }

    // A static box whose top face is at `topY` (huge and flat unless sized).
    SceneObject* Ground(float topY = 0, Vec3 size = {400, 1, 400},
                        Quat rotation = Quat::Identity()) {
        SceneObject* g = Object("Ground", rotation * Vec3(0, topY - size.y * 0.5f, 0));
        g->GetTransform().SetRotation(rotation);
        g->AddComponent<BoxCollider>()->size = size;
        return g;
    }

    SceneObject* BoxBody(const std::string& name, Vec3 position, Vec3 size = Vec3::One(),
                         float mass = 1) {
        SceneObject* o = Object(name, position);
        o->AddComponent<BoxCollider>()->size = size;
        o->AddComponent<RigidBody>()->mass = mass;
        return o;
    }

    SceneObject* SphereBody(const std::string& name, Vec3 position, float radius = 0.5f,
                            float mass = 1) {
        SceneObject* o = Object(name, position);
        o->AddComponent<SphereCollider>()->radius = radius;
        o->AddComponent<RigidBody>()->mass = mass;
        return o;
    }

    // 1500 kg, 1.8 × 0.6 × 4 m chassis, wheels of 0.4 m radius on a 2.6 m wheelbase. The body's
    // origin rests about 0.18 m above the ground.
    TestVehicle Vehicle(Vec3 position, Quat rotation = Quat::Identity(),
                        const std::string& name = "Vehicle") {
        TestVehicle v;
        v.root = Object(name, position);
        v.root->GetTransform().SetRotation(rotation);
        v.body = v.root->AddComponent<RigidBody>();
        v.body->mass = 1500;
        SceneObject* chassis = Object(name + "Chassis", Vec3(), &v.root->GetTransform());
        chassis->GetTransform().SetLocalPosition({0, 0.6f, 0});
        chassis->AddComponent<BoxCollider>()->size = {1.8f, 0.6f, 4};
        const Vec3 mounts[4] = {
            {-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject* w =
                Object(name + "Wheel" + std::to_string(i), Vec3(), &v.root->GetTransform());
            w->GetTransform().SetLocalPosition(mounts[i]);
            WheelCollider* wc = w->AddComponent<WheelCollider>();
            wc->radius = 0.4f;
            wc->mass = 30;
            wc->suspensionDistance = 0.3f;
            wc->suspensionSpring = 50000;
            wc->suspensionDamper = 5000;
            v.wheels[i] = wc;
        }
        return v;
    }

    static float Heading(const Transform& t) {
        Vec3 f = t.Forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    }

    Engine engine{EngineOptions{}, nullptr};
    PhysicsWorld world;  // after the engine: it must go first
};

}  // namespace furrow::test
