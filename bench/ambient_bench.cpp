// The level frame at 1280×720 with the living world (wind on the swaying trees, the wind pump's
// rotor, the weather vane) against the frame without it (those switched off and the trees on the
// plain lit material, as the level was before), alternating in one run.
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=Ambient
// Target: the living world adds at most 10 % (ambient_share ≤ 0.10).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "engine/render/material.h"
#include "engine/render/terrain_renderer.h"
#include "world/wind.h"

namespace furrow {
namespace {

using bench::LevelRun;
using Clock = std::chrono::steady_clock;

void BM_AmbientShareOfLevelFrame(benchmark::State& state) {
    LevelRun run(1, 0);
    FrameOutput output;
    if (!output.UseOffscreen(run.game->GetEngine())) {
        state.SkipWithError(output.Error().c_str());
        return;
    }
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

}  // namespace
}  // namespace furrow
