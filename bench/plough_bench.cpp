// The plough digging every frame in the first level without a trailer: the digger's own cost per
// frame (the probe, the dent, the height map, collider and drawn-surface writes; allocations
// counted: they must be 0), and the whole level frame with digging on and off, headless and
// offscreen at 1280×720 (the collider following and the drawn chunks refreshed are in there).
//   furrow_bench --benchmark_filter=Plough
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "tests/support/alloc_counter.h"
#include "world/terrain_deformer_with_detection.h"

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;

void BM_PloughDigFrame(benchmark::State& state) {
    const bool dig = state.range(0) != 0, drawn = state.range(1) != 0;
    bench::LevelRun run(0, 1);
    FrameOutput output;
    if (drawn && !output.UseOffscreen(run.game->GetEngine())) {
        state.SkipWithError(output.Error().c_str());
        return;
    }
    for (int i = 0; i < 10; ++i) run.game->Frame(1.0f / 60);  // the level's root switches on
    auto* digger = run.game->GetEngine().FindObjectOfType<TerrainDeformerWithDetection>();
    if (!digger) {
        state.SkipWithError("the level carries no plough");
        return;
    }
    // The bench runs the digger itself to time it alone; a shallow dent keeps the ground within
    // the probe's reach for the whole run, so every frame digs.
    digger->SetEnabled(false);
    digger->isDigging = true;
    digger->digDepth = 1e-6f;
    digger->raiseHeight = 0;
    auto frame = [&] {
        run.game->Frame(1.0f / 60);
        if (drawn) output.Finish();
    };
    for (int i = 0; i < 120; ++i) {
        if (dig) digger->OnFrame();
        frame();
    }
    double digSeconds = 0, frameSeconds = 0;
    long allocations = 0, frames = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (dig) allocations += test::CountAllocations([&] { digger->OnFrame(); });
        auto dug = Clock::now();
        frame();
        frameSeconds += std::chrono::duration<double>(Clock::now() - dug).count();
        digSeconds += std::chrono::duration<double>(dug - start).count();
        ++frames;
    }
    state.SetLabel(std::string(dig ? "digging" : "not digging") +
                   (drawn ? ", drawn" : ", headless"));
    state.counters["dig_us"] = frames ? 1e6 * digSeconds / frames : 0;
    state.counters["frame_ms"] = frames ? 1e3 * frameSeconds / frames : 0;
    state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocations) / frames : 0;
    state.counters["heightEdits"] = static_cast<double>(digger->terrain->Data().HeightsVersion());
}
BENCHMARK(BM_PloughDigFrame)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace
}  // namespace furrow
