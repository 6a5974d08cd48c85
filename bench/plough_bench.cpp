// The plough digging every frame in the first level without a trailer: the digger's own cost per
// frame (the probe, the dent, the height map, collider and drawn-surface writes; allocations
// counted: they must be 0), and the whole level frame with digging on and off, headless and
// offscreen at 1280×720 (the collider following and the drawn chunks refreshed are in there).
// BM_PloughDrawnCost alternates digging and not digging every four frames in one run and
// reports the main thread's CPU time per drawn frame for each (the rasteriser's threads and
// waiting left out), so a busy machine shifts both halves alike. Target: digging adds at most
// 0.2 ms (dig_cpu_ms_extra, the digger's own time included) and allocates nothing.
//   furrow_bench --benchmark_filter=Plough
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "tests/support/alloc_counter.h"
#include "world/terrain_deformer_with_detection.h"

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;

// The level's digger, run by the bench itself to time it alone; a shallow dent keeps the ground
// within the probe's reach for the whole run, so every frame digs. Null (and the state skipped)
// when there is no plough or no offscreen GL for a drawn run.
TerrainDeformerWithDetection* BenchDigger(benchmark::State& state, bench::LevelRun& run,
                                          FrameOutput& output, bool drawn) {
    if (drawn && !output.UseOffscreen(run.game->GetEngine())) {
        state.SkipWithError(output.Error().c_str());
        return nullptr;
    }
    for (int i = 0; i < 10; ++i) run.game->Frame(1.0f / 60);  // the level's root switches on
    auto* digger = run.game->GetEngine().FindObjectOfType<TerrainDeformerWithDetection>();
    if (!digger) {
        state.SkipWithError("the level carries no plough");
        return nullptr;
    }
    digger->SetEnabled(false);
    digger->isDigging = true;
    digger->digDepth = 1e-6f;
    digger->raiseHeight = 0;
    return digger;
}

void BM_PloughDigFrame(benchmark::State& state) {
    const bool dig = state.range(0) != 0, drawn = state.range(1) != 0;
    bench::LevelRun run(0, 1);
    FrameOutput output;
    TerrainDeformerWithDetection* digger = BenchDigger(state, run, output, drawn);
    if (!digger) return;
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

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_PloughDrawnCost(benchmark::State& state) {
    bench::LevelRun run(0, 1);
    FrameOutput output;
    TerrainDeformerWithDetection* digger = BenchDigger(state, run, output, true);
    if (!digger) return;
    for (int i = 0; i < 120; ++i) {
        digger->OnFrame();
        run.game->Frame(1.0f / 60);
        output.Finish();
    }
    double cpu[2] = {0, 0};
    long frames[2] = {0, 0}, allocations = 0;
    for (auto _ : state) {
        for (int dig = 0; dig < 2; ++dig) {
            for (int i = 0; i < 4; ++i) {
                const double start = ThreadCpuSeconds();
                allocations += test::CountAllocations([&] {
                    if (dig) digger->OnFrame();
                    run.game->Frame(1.0f / 60);
                });
                cpu[dig] += ThreadCpuSeconds() - start;
                ++frames[dig];
                output.Finish();
            }
        }
    }
    const double on = frames[1] ? 1e3 * cpu[1] / frames[1] : 0;
    const double off = frames[0] ? 1e3 * cpu[0] / frames[0] : 0;
    state.counters["cpu_ms_digging"] = on;
    state.counters["cpu_ms_not_digging"] = off;
    state.counters["dig_cpu_ms_extra"] = on - off;
    state.counters["allocsPerFrame"] =
        frames[0] + frames[1] ? static_cast<double>(allocations) / (frames[0] + frames[1]) : 0;
    state.SetLabel("drawn at 1280x720, main thread CPU");
}
BENCHMARK(BM_PloughDrawnCost)->Unit(benchmark::kMillisecond)->MinTime(6.0)->UseRealTime();

}  // namespace
}  // namespace furrow
