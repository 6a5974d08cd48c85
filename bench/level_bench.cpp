// The level scene: a whole autopilot drive headless (simulated seconds per wall second, of the
// drive and of the whole run with its set-up and load; peak memory; allocations per frame after
// the first second), and offscreen frames of the level at 1280×720.
//   furrow_bench --benchmark_filter=Level
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=LevelOffscreen   (the llvmpipe goal case)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "engine/render/quality_settings.h"
#include "packages/vehicle/autopilot.h"
#include "tests/support/alloc_counter.h"

namespace furrow {
namespace {

using bench::LevelRun;

// The longest drive of each group (level, type: the hill road of the trailer group, level 10
// of the tractor-only group). The machine is shared, so besides wall time the drive is also
// measured in this thread's CPU time, which other processes do not stretch.
void BM_LevelAutopilotDrive(benchmark::State& state) {
    double simulated = 0, wall = 0, whole = 0, cpu = 0;
    long allocations = 0, counted = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        auto run = std::make_unique<LevelRun>(static_cast<int>(state.range(0)),
                                              static_cast<int>(state.range(1)));
        for (int i = 0; i < 30; ++i) run->game->Frame(1.0f / 60);
        vehicle::Autopilot::SetForActiveLevel(true);
        timespec cpuStart{}, cpuEnd{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        auto start = std::chrono::steady_clock::now();
        int frames = 0;
        while (!run->Finished() && frames < 60 * 240) {
            // Counted after the first second: loading what the drive needs is not steady state.
            if (frames < 60)
                run->game->Frame(1.0f / 60);
            else
                allocations += test::CountAllocations([&] { run->game->Frame(1.0f / 60); });
            ++frames;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        counted += std::max(0, frames - 60);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        cpu += static_cast<double>(cpuEnd.tv_sec - cpuStart.tv_sec) +
               static_cast<double>(cpuEnd.tv_nsec - cpuStart.tv_nsec) * 1e-9;
        simulated += frames / 60.0;
        if (!run->Finished()) state.SkipWithError("the autopilot did not finish the level");
        run.reset();
        whole += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["simulated_s_per_wall_s"] = simulated / wall;
    // The whole run as `furrow sim` makes it: the game set up, the level loaded, driven, closed.
    state.counters["whole_run_s_per_wall_s"] =
        (simulated + 0.5 * static_cast<double>(state.iterations())) / whole;
    state.counters["simulated_s_per_cpu_s"] = simulated / cpu;
    state.counters["drive_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
    state.counters["allocs_per_frame"] =
        counted ? static_cast<double>(allocations) / static_cast<double>(counted) : 0;
}
BENCHMARK(BM_LevelAutopilotDrive)
    ->Args({7, 0})
    ->Args({9, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_LevelOffscreenFrame(benchmark::State& state) {
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(0)));
    LevelRun run(1, 0);
    FrameOutput output;
    if (!DrawOffscreen(state, run, output)) return;
    for (int i = 0; i < 10; ++i) run.game->Frame(1.0f / 60);
    for (auto _ : state) {
        run.game->Frame(1.0f / 60);
        output.Finish();  // the GL work of the frame is done before the next starts
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = output.DrawCalls();
    state.SetLabel(std::string("quality ") + QualitySettings::Current().name);
    QualitySettings::SetQualityLevel(3);
}
// The game's default quality is 3 ("Good"); 0 and 1 show what shadows cost on the software
// rasteriser.
BENCHMARK(BM_LevelOffscreenFrame)
    ->Arg(3)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace
}  // namespace furrow
