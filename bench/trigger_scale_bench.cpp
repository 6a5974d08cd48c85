// The cost of pulsing trigger volumes: a level's worth of static box triggers whose height
// changes every frame (as checkpoint markers pulse), against the same frame with the volumes
// left alone, step for step in one run. A box body drives through them. Counters: pulsing_us
// and still_us (per frame), pulse_cost_us (their difference), allocsPerFrame (pulsing frames).
//   furrow_bench --benchmark_filter=TriggerPulse
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/core_types.h"
#include "core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "tests/support/alloc_counter.h"

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;
// One fixed step a frame, so that each frame's changes reach the world in that frame.
constexpr float kStep = 0.02f;

void BM_TriggerPulse(benchmark::State& state) {
    const int markers = static_cast<int>(state.range(0));
    Engine engine{EngineOptions{}, nullptr};
    PhysicsWorld world;
    engine.SetPhysics(&world);
    SceneObject* ground = engine.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
    std::vector<Transform*> volumes;
    for (int i = 0; i < markers; ++i) {
        SceneObject* o = engine.CreateObject("Checkpoint");
        o->GetTransform().SetPosition({0, 0.5f, 10.0f + 8.0f * i});
        auto* box = o->AddComponent<BoxCollider>();
        box->size = {4, 1, 0.5f};
        box->isTrigger = true;
        volumes.push_back(&o->GetTransform());
    }
    SceneObject* car = engine.CreateObject("Car");
    car->GetTransform().SetPosition({0, 0.6f, 0});
    car->AddComponent<BoxCollider>()->size = {2, 1, 4};
    auto* body = car->AddComponent<RigidBody>();
    body->mass = 1000;
    body->freezeRotation = true;
    for (int i = 0; i < 30; ++i) engine.RunFrame(kStep);

    double pulsing = 0, still = 0;
    long frames = 0, allocations = 0;
    float phase = 0;
    for (auto _ : state) {
        // Round and round the row of markers at 10 m/s.
        if (car->GetTransform().Position().z > 8.0f * markers + 20) {
            car->GetTransform().SetPosition({0, 0.6f, 0});
        }
        body->SetVelocity({0, 0, 10});
        phase += kStep;
        const float height = 2.7f + 1.3f * std::sin(phase * 10);
        auto start = Clock::now();
        allocations += test::CountAllocations([&] {
            for (Transform* t : volumes) t->SetLocalScale({1, height, 1});
            engine.RunFrame(kStep);
        });
        auto pulsed = Clock::now();
        engine.RunFrame(kStep);
        auto stood = Clock::now();
        pulsing += std::chrono::duration<double>(pulsed - start).count();
        still += std::chrono::duration<double>(stood - pulsed).count();
        ++frames;
    }
    state.counters["pulsing_us"] = frames ? 1e6 * pulsing / frames : 0;
    state.counters["still_us"] = frames ? 1e6 * still / frames : 0;
    state.counters["pulse_cost_us"] = frames ? 1e6 * (pulsing - still) / frames : 0;
    state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocations) / frames : 0;
}
BENCHMARK(BM_TriggerPulse)->Arg(1)->Arg(12)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furrow
