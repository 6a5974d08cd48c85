// Cost of one engine frame (no physics or render backend) over 1,000 objects: bare, and with a
// trivial every-frame script on each. BM_FrameScripts1000 also times bare frames in the same run
// and reports the ratio, so the cost of the script passes reads directly. BM_FindWithTag1000 is
// the cost of one walk of the tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/core_types.h"
#include "core/engine.h"
#include "core/reflection.h"
#include "core/script.h"

namespace furrow {
namespace {

constexpr int kObjects = 1000;
constexpr float kFrame = 1 / 60.f;

class BenchTicker : public Script {
public:
    void OnFrame() override { ++ticks; }
    int ticks = 0;
};

std::unique_ptr<Engine> MakeEngine(bool scripts) {
    static bool registered = [] {
        RegisterCoreTypes();
        RegisterType<BenchTicker>("BenchTicker");
        return true;
    }();
    (void)registered;
    auto engine = std::make_unique<Engine>(EngineOptions{}, nullptr);
    SceneObject* group = engine->CreateObject("Group");
    for (int i = 0; i < kObjects; ++i) {
        // Half roots, half children of one group: both shapes of tree walk.
        SceneObject* o = engine->CreateObject("Object " + std::to_string(i),
                                              i % 2 ? &group->GetTransform() : nullptr);
        if (scripts) o->AddComponent<BenchTicker>();
    }
    for (int i = 0; i < 10; ++i) engine->RunFrame(kFrame);  // starts run, lists reach their size
    return engine;
}

// Mean seconds per frame over `frames` frames.
double TimeFrames(Engine& engine, int frames) {
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) engine.RunFrame(kFrame);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / frames;
}

void BM_FrameEmpty1000(benchmark::State& state) {
    auto engine = MakeEngine(false);
    for (auto _ : state) engine->RunFrame(kFrame);
    state.counters["objects"] = kObjects;
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameEmpty1000);

void BM_FrameScripts1000(benchmark::State& state) {
    double bare = 0;
    {
        auto empty = MakeEngine(false);  // one engine at a time: measure the bare one first
        bare = TimeFrames(*empty, 2000);
    }
    auto engine = MakeEngine(true);
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) engine->RunFrame(kFrame);
    double scripted =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
        static_cast<double>(state.iterations());
    state.counters["objects"] = kObjects;
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns/script"] = scripted / kObjects * 1e9;
    state.counters["bare_frame_us"] = bare * 1e6;
    state.counters["scripted_vs_bare"] = bare > 0 ? scripted / bare : 0;
}
BENCHMARK(BM_FrameScripts1000);

// A find that walks the whole tree (no object has the tag), as scripts do every frame.
void BM_FindWithTag1000(benchmark::State& state) {
    auto engine = MakeEngine(false);
    for (auto _ : state) benchmark::DoNotOptimize(engine->FindWithTag("Missing"));
    state.counters["objects"] = kObjects;
    state.counters["ns/object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindWithTag1000);

}  // namespace
}  // namespace furrow
