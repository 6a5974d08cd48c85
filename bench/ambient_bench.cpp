// The level frame at 1280×720 with the living world (wind on the swaying trees, the wind pump's
// rotor, the weather vane) against the frame without it (those switched off and the trees on the
// plain lit material, as the level was before), alternating in one run.
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=Ambient
// Target: the living world adds at most 10 % (ambient_share ≤ 0.10). BM_HerdShareOfLevelFrame does
// the same for the herd (the cattle on and off), from the start and with the meadow in view.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "bench/on_off_frames.h"
#include "engine/render/material.h"
#include "engine/render/terrain_renderer.h"
#include "packages/vehicle/vehicle_types.h"
#include "world/wind.h"

namespace furrow {
namespace {

using bench::LevelRun;
using Clock = std::chrono::steady_clock;

void BM_AmbientShareOfLevelFrame(benchmark::State& state) {
    LevelRun run(1, 0);
    FrameOutput output;
    if (!DrawOffscreen(state, run, output)) return;
    Engine& engine = run.game->GetEngine();
    Scene& scene = engine.ActiveScene();
    auto* wind = engine.FindObjectOfType<Wind>();
    auto* terrain = engine.FindObjectOfType<TerrainRenderer>();
    SceneObject* pump = scene.FindPath("WindPump");
    SceneObject* vane = scene.FindPath("WeatherVane");
    if (!wind || !terrain || terrain->treePrototypes.empty() || !pump || !vane) {
        state.SkipWithError("the level has no wind, trees, wind pump or weather vane");
        return;
    }
    std::string error;
    std::shared_ptr<Material> swaying = terrain->treePrototypes[0].material;
    std::shared_ptr<Material> still = LoadAsset<Material>("Lit", error);
    for (int i = 0; i < 10; ++i) run.game->Frame(1.0f / 60);
    double on = 0, off = 0;
    int framesOn = 0, framesOff = 0;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            bool living = half == 0;
            wind->SetEnabled(living);
            pump->SetActive(living);
            vane->SetActive(living);
            terrain->treePrototypes[0].material = living ? swaying : still;
            run.game->Frame(1.0f / 60);  // a switch's own cost stays out of the timing
            output.Finish();
            auto start = Clock::now();
            for (int i = 0; i < 4; ++i) {
                run.game->Frame(1.0f / 60);
                output.Finish();
            }
            double s = std::chrono::duration<double>(Clock::now() - start).count();
            (living ? on : off) += s;
            (living ? framesOn : framesOff) += 4;
        }
    }
    terrain->treePrototypes[0].material = swaying;
    double msOn = on * 1000 / framesOn, msOff = off * 1000 / framesOff;
    state.counters["frame_ms_living"] = msOn;
    state.counters["frame_ms_without"] = msOff;
    state.counters["ambient_share"] = (msOn - msOff) / msOff;
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "unset"));
}
BENCHMARK(BM_AmbientShareOfLevelFrame)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

void BM_HerdShareOfLevelFrame(benchmark::State& state) {
    LevelRun run(1, 0);
    FrameOutput output;
    if (!DrawOffscreen(state, run, output)) return;
    Engine& engine = run.game->GetEngine();
    SceneObject* meadow = engine.ActiveScene().FindPath("Meadow");
    std::vector<SceneObject*> cattle;
    if (meadow)
        for (Transform* c : meadow->GetTransform().Children())
            if (c->Object().Name().rfind("Cow", 0) == 0) cattle.push_back(&c->Object());
    if (cattle.empty()) {
        state.SkipWithError("the level has no herd");
        return;
    }
    for (int i = 0; i < 10; ++i) run.game->Frame(1.0f / 60);
    const bool inView = state.range(0) != 0;
    if (SceneObject* player = engine.FindWithTag("Player"); player && inView) {
        // South of the meadow facing it: the chase view looks over the fence at the herd.
        const float heading = 0;
        vehicle::Teleport(*player, {31, 0.6f, -18}, &heading);
    }
    for (int i = 0; i < 60; ++i) run.game->Frame(1.0f / 60);  // the chase view settles
    const bench::OnOffFrames frames = bench::AlternateOnOff(state, run, output, [&](bool on) {
        for (SceneObject* cow : cattle) cow->SetActive(on);
    });
    state.counters["frame_ms_herd"] = frames.msOn;
    state.counters["frame_ms_without"] = frames.msOff;
    state.counters["herd_share"] = frames.ShareOn();
    state.counters["allocs_per_frame"] = frames.allocationsPerFrameOn;
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string(inView ? "meadow in view" : "at the start") +
                   ", LP_NUM_THREADS=" + (threads ? threads : "unset"));
}
BENCHMARK(BM_HerdShareOfLevelFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime();

}  // namespace
}  // namespace furrow
