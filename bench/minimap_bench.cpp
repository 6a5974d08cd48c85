// The minimap as a share of a level frame at 1280×720: frames with the map on and off alternate
// in one run, so both halves see the same machine load. Allocations are counted over the
// frames with the map on.
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=Minimap   (two software-rasteriser threads)
// Target: the map adds at most 15 % (minimap_share ≤ 0.15) and allocates nothing per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "packages/minimap/minimap_camera.h"
#include "tests/support/alloc_counter.h"

namespace furrow {
namespace {

using bench::LevelRun;
using Clock = std::chrono::steady_clock;

void BM_MinimapShareOfLevelFrame(benchmark::State& state) {
    LevelRun run(1, 0);
    FrameOutput output;
    if (!output.UseOffscreen(run.game->GetEngine())) {
        state.SkipWithError(output.Error().c_str());
        return;
    }
    Engine& engine = run.game->GetEngine();
    auto* map = engine.FindObjectOfType<minimap::MinimapCamera>();
    SceneObject* shown = engine.ActiveScene().FindPath("HUD/Minimap");
    if (!map || !shown) {
        state.SkipWithError("the level has no minimap");
        return;
    }
    // Past the map's connection, the route drawn.
    for (int i = 0; i < 40; ++i) run.game->Frame(1.0f / 60);
    // The tractor stands at the start; time frozen keeps the view the same in both halves.
    Time::SetScale(0);
    double on = 0, off = 0;
    int framesOn = 0, framesOff = 0;
    long allocations = 0;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            map->Object().SetActive(half == 0);
            shown->SetActive(half == 0);
            run.game->Frame(1.0f / 60);  // the switch itself stays out of the timing
            output.Finish();
            auto start = Clock::now();
            for (int i = 0; i < 4; ++i) {
                const long n = test::CountAllocations([&] { run.game->Frame(1.0f / 60); });
                if (half == 0) allocations += n;
                output.Finish();
            }
            double s = std::chrono::duration<double>(Clock::now() - start).count();
            (half == 0 ? on : off) += s;
            (half == 0 ? framesOn : framesOff) += 4;
        }
    }
    Time::SetScale(1);
    double msOn = on * 1000 / framesOn, msOff = off * 1000 / framesOff;
    state.counters["frame_ms_minimap"] = msOn;
    state.counters["frame_ms_without"] = msOff;
    state.counters["minimap_share"] = (msOn - msOff) / msOff;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / framesOn;
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "unset"));
}
BENCHMARK(BM_MinimapShareOfLevelFrame)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

}  // namespace
}  // namespace furrow
