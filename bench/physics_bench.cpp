// One fixed step of a level-sized world through the engine's physics components (terrain, 200
// boxes, 10 trigger gates, a tractor on four wheels towing a trailer on two round a circle),
// against the same world in Bullet alone. Both run inside one benchmark, step for step, so each
// ratio is measured in one run.
//   PhysicsVehicleVsRaycastVehicle: the vehicles on Bullet's btRaycastVehicle, the wheel model
//     a developer would pick instead of ours (same mounts, spring, damper, drive and steering);
//     engine_us, raycast_us, ratio, and the metres each tractor travelled (the same circle).
//   PhysicsStepComponentsVsBareBullet: bare rigid bodies with a spring impulse per wheel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "core/core_types.h"
#include "core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_reference.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/terrain.h"
#include "engine/physics/wheel_collider.h"

namespace furrow {
namespace {

struct ComponentLevel {
    Engine engine{EngineOptions{}, nullptr};
    PhysicsWorld world;
    WheelCollider* wheels[4] = {};
    RigidBody* vehicle = nullptr;

    SceneObject* At(const char* name, Vec3 p, Transform* parent = nullptr) {
        SceneObject* o = engine.CreateObject(name, parent);
        if (parent)
            o->GetTransform().SetLocalPosition(p);
        else
            o->GetTransform().SetPosition(p);
        return o;
    }

    RigidBody* Body(const char* name, Vec3 p, float mass, Vec3 chassis, WheelCollider** out,
                    const Vec3* mounts, int n) {
        SceneObject* root = At(name, p);
        RigidBody* body = root->AddComponent<RigidBody>();
        body->mass = mass;
        At("Chassis", {0, 0.6f, 0}, &root->GetTransform())->AddComponent<BoxCollider>()->size =
            chassis;
        for (int i = 0; i < n; ++i) {
            WheelCollider* w =
                At("Wheel", mounts[i], &root->GetTransform())->AddComponent<WheelCollider>();
            w->radius = 0.4f;
            w->suspensionSpring = 50000;
            w->suspensionDamper = 5000;
            if (out) out[i] = w;
        }
        return body;
    }

    explicit ComponentLevel(const BareBulletLevel::Options& o) {
        engine.SetPhysics(&world);
        SceneObject* land = At("Land", {-o.terrainSize / 2, 0, -o.terrainSize / 2});
        land->AddComponent<Terrain>()->SetData(std::make_shared<TerrainData>(
            o.terrainResolution, Vec3{o.terrainSize, 10, o.terrainSize}));
        land->AddComponent<TerrainCollider>();
        for (int i = 0; i < o.obstacles; ++i) {
            float x = -150 + 15.0f * static_cast<float>(i % 20),
                  z = 60 + 15.0f * static_cast<float>(i / 20);
            At("Obstacle", {x, 1, z})->AddComponent<BoxCollider>()->size = {2, 2, 2};
        }
        for (int i = 0; i < o.triggers; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(o.triggers);
            SceneObject* g = At("Gate", {12 * std::cos(a), 2, 12 * std::sin(a)});
            g->GetTransform().SetRotation(Quat::AngleAxis(a * kRad2Deg, Vec3::Up()));
            auto* box = g->AddComponent<BoxCollider>();
            box->size = {4, 4, 1};
            box->isTrigger = true;
        }
        const Vec3 front[4] = {
            {-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
        vehicle = Body("Tractor", {0, 0.2f, 0}, 1500, {1.8f, 0.6f, 4}, wheels, front, 4);
        const Vec3 rear[2] = {{-0.8f, 0.3f, -1.0f}, {0.8f, 0.3f, -1.0f}};
        RigidBody* trailer =
            Body("Trailer", {0, 0.2f, -4.3f}, 1000, {1.8f, 0.6f, 3.4f}, nullptr, rear, 2);
        HitchJoint* hitch = vehicle->Object().AddComponent<HitchJoint>();
        hitch->anchor = {0, 0.3f, -2.3f};
        hitch->connectedBody = Ref<RigidBody>(trailer);
        hitch->connectedAnchor = {0, 0.3f, 2.0f};
        // Drive a circle so everything stays awake.
        wheels[2]->motorTorque = wheels[3]->motorTorque = 400;
        wheels[0]->steerAngle = wheels[1]->steerAngle = o.steerDegrees;
        cruiseSpeed = o.raycastVehicles ? o.cruiseSpeed : 0;
    }
    float cruiseSpeed = 0;

    // Against btRaycastVehicle both hold the same speed round the same circle.
    void Cruise() {
        if (cruiseSpeed <= 0) return;
        float forward = Dot(vehicle->Velocity(), vehicle->GetTransform().Forward());
        float force = BareBulletLevel::CruiseForce(forward, cruiseSpeed, vehicle->mass);
        wheels[2]->motorTorque = wheels[3]->motorTorque = force * wheels[2]->radius;
    }
};

// Steps the engine's level and Bullet's side by side, timing each; returns the seconds spent.
struct SideBySide {
    double engineSeconds = 0, otherSeconds = 0;
    int64_t steps = 0;
    float engineMetres = 0, otherMetres = 0;  // travelled by each tractor while measured
};
SideBySide StepSideBySide(benchmark::State& state, ComponentLevel& level, BareBulletLevel& other) {
    // Settle both before measuring.
    for (int i = 0; i < 100; ++i) {
        level.Cruise();
        level.engine.RunFrame(0.02f);
        other.Step(0.02f);
    }
    using Clock = std::chrono::steady_clock;
    SideBySide r;
    Vec3 at = level.vehicle->GetTransform().Position();
    const float otherBefore = other.Travelled();
    for (auto _ : state) {
        auto t0 = Clock::now();
        level.Cruise();
        level.engine.RunFrame(0.02f);  // exactly one fixed step, with the engine's own passes
        auto t1 = Clock::now();
        other.Step(0.02f);
        auto t2 = Clock::now();
        r.engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        r.otherSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++r.steps;
        benchmark::DoNotOptimize(other.ContactCount());
        Vec3 now = level.vehicle->GetTransform().Position();
        r.engineMetres += Distance(now, at);
        at = now;
    }
    r.otherMetres = other.Travelled() - otherBefore;
    return r;
}

void Report(benchmark::State& state, const SideBySide& r, const char* other) {
    if (r.steps == 0) return;
    state.counters["engine_us"] = 1e6 * r.engineSeconds / static_cast<double>(r.steps);
    state.counters[other] = 1e6 * r.otherSeconds / static_cast<double>(r.steps);
    state.counters["ratio"] = r.otherSeconds > 0 ? r.engineSeconds / r.otherSeconds : 0;
    // Per step, so the figures do not grow with the iteration count.
    state.counters["engine_mm_per_step"] = 1e3 * r.engineMetres / static_cast<double>(r.steps);
    state.counters[std::string(other).substr(0, std::string(other).find('_')) + "_mm_per_step"] =
        1e3 * r.otherMetres / static_cast<double>(r.steps);
}

void BM_PhysicsVehicleVsRaycastVehicle(benchmark::State& state) {
    RegisterCoreTypes();
    RegisterPhysicsTypes();
    BareBulletLevel::Options options;
    options.raycastVehicles = true;
    auto level = std::make_unique<ComponentLevel>(options);
    BareBulletLevel bullet(options);
    Report(state, StepSideBySide(state, *level, bullet), "raycast_us");
    level.reset();
}
BENCHMARK(BM_PhysicsVehicleVsRaycastVehicle)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepComponentsVsBareBullet(benchmark::State& state) {
    RegisterCoreTypes();
    RegisterPhysicsTypes();
    BareBulletLevel::Options options;
    auto level = std::make_unique<ComponentLevel>(options);
    BareBulletLevel bare(options);
    Report(state, StepSideBySide(state, *level, bare), "bare_us");
    level.reset();
}
BENCHMARK(BM_PhysicsStepComponentsVsBareBullet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furrow
