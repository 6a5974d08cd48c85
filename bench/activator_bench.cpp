// Distance activation over the level's registered scenery (headless): the activator's own work
// per frame (one visit: a distance and, when it changes, a switch; timed alone through the same
// call the routine makes each frame) and its allocations, which must be 0; beside them the whole
// frame's time and allocations with the activator's routine running.
//   furrow_bench --benchmark_filter=ItemActivator
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/level_run.h"
#include "engine/render/quality_settings.h"
#include "missions/item_activator.h"
#include "tests/support/alloc_counter.h"

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;

void BM_ItemActivatorPerFrame(benchmark::State& state) {
    QualitySettings::SetQualityLevel(2);
    bench::LevelRun run(3, 0);
    auto* activator = run.game->GetEngine().FindObjectOfType<ItemActivator>();
    if (!activator || activator->scenery.empty()) {
        state.SkipWithError("the level registers no scenery");
        return;
    }
    // Two seconds in: every registration is taken in and a pass or two has run.
    for (int i = 0; i < 120; ++i) run.game->Frame(1.0f / 60);
    const size_t n = activator->ItemCount();
    constexpr int kVisits = 1000;
    double visitSeconds = 0, frameSeconds = 0;
    long visitAllocations = 0, frameAllocations = 0, frames = 0, visits = 0;
    size_t next = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        visitAllocations += test::CountAllocations([&] {
            for (int i = 0; i < kVisits; ++i) {
                activator->Visit(next);
                next = next + 1 < n ? next + 1 : 0;
            }
        });
        auto visited = Clock::now();
        frameAllocations += test::CountAllocations([&] { run.game->Frame(1.0f / 60); });
        frameSeconds += std::chrono::duration<double>(Clock::now() - visited).count();
        visitSeconds += std::chrono::duration<double>(visited - start).count();
        visits += kVisits;
        ++frames;
    }
    state.counters["items"] = static_cast<double>(n);
    state.counters["visit_ns"] = visits ? 1e9 * visitSeconds / visits : 0;
    state.counters["frame_us"] = frames ? 1e6 * frameSeconds / frames : 0;
    state.counters["visitShareOfFrame"] =
        frameSeconds > 0 ? (visitSeconds / visits) / (frameSeconds / frames) : 0;
    state.counters["allocsPerVisit"] = visits ? static_cast<double>(visitAllocations) / visits : 0;
    state.counters["frameAllocs"] = frames ? static_cast<double>(frameAllocations) / frames : 0;
    QualitySettings::SetQualityLevel(3);
}
BENCHMARK(BM_ItemActivatorPerFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace furrow
