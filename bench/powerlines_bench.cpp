// The power-line renderer over the level's whole network, offscreen at 1280×720 at the quality
// that shows the wires: its own per-frame cost (the level choice by distance and the queued
// draws, allocations counted: they must be 0) and the whole frame with the wires drawn or not
// (its allocations reported beside).
//   furrow_bench --benchmark_filter=PowerLines
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=PowerLines
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "engine/render/quality_settings.h"
#include "tests/support/alloc_counter.h"
#include "world/powerlines_renderer.h"

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;

void BM_PowerLinesFrame(benchmark::State& state) {
    const bool wires = state.range(0) != 0;
    QualitySettings::SetQualityLevel(5);
    bench::LevelRun run(1, 0);
    FrameOutput output;
    if (!bench::DrawOffscreen(state, run, output)) return;
    for (int i = 0; i < 10; ++i) run.game->Frame(1.0f / 60);
    auto* renderer = run.game->GetEngine().FindObjectOfType<PowerlinesRenderer>();
    if (!renderer || renderer->meshCount == 0) {
        state.SkipWithError("the level's power lines are not loaded");
        return;
    }
    // The bench queues the draws itself (before the frame, as any hook may) to time them alone.
    renderer->SetEnabled(false);
    // Two seconds in: the level's start-up (its panels, the first draw lists' growth) is over.
    for (int i = 0; i < 120; ++i) {
        if (wires) renderer->Draw();
        run.game->Frame(1.0f / 60);
    }
    double drawSeconds = 0, frameSeconds = 0;
    long allocations = 0, frameAllocations = 0, frames = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (wires) allocations += test::CountAllocations([&] { renderer->Draw(); });
        auto drawn = Clock::now();
        frameAllocations += test::CountAllocations([&] { run.game->Frame(1.0f / 60); });
        output.Finish();
        frameSeconds += std::chrono::duration<double>(Clock::now() - drawn).count();
        drawSeconds += std::chrono::duration<double>(drawn - start).count();
        ++frames;
    }
    state.SetLabel(wires ? "wires drawn" : "wires off");
    state.counters["items"] = renderer->meshCount;
    state.counters["draw_us"] = frames ? 1e6 * drawSeconds / frames : 0;
    state.counters["frame_ms"] = frames ? 1e3 * frameSeconds / frames : 0;
    state.counters["draw_calls"] = output.DrawCalls();
    state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocations) / frames : 0;
    // The whole frame's, for reference: the game's other scripts are not held to 0 here.
    state.counters["frameAllocs"] = frames ? static_cast<double>(frameAllocations) / frames : 0;
    QualitySettings::SetQualityLevel(3);
}
BENCHMARK(BM_PowerLinesFrame)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace
}  // namespace furrow
