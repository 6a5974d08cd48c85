// The minimap as a share of a level frame at 1280×720, map on and off alternating in one run, and
// its allocations per frame.
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=Minimap   (two software-rasteriser threads)
// Target: the map adds at most 15 % (minimap_share ≤ 0.15) and allocates nothing per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/on_off_frames.h"
#include "packages/minimap/minimap_camera.h"

namespace furrow {
namespace {

using bench::LevelRun;

void BM_MinimapShareOfLevelFrame(benchmark::State& state) {
    LevelRun run(1, 0);
    FrameOutput output;
    if (!DrawOffscreen(state, run, output)) return;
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
    const bench::OnOffFrames frames = bench::AlternateOnOff(state, run, output, [&](bool on) {
        map->Object().SetActive(on);
        shown->SetActive(on);
    });
    Time::SetScale(1);
    state.counters["frame_ms_minimap"] = frames.msOn;
    state.counters["frame_ms_without"] = frames.msOff;
    state.counters["minimap_share"] = frames.ShareOn();
    state.counters["allocs_per_frame"] = frames.allocationsPerFrameOn;
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "unset"));
}
BENCHMARK(BM_MinimapShareOfLevelFrame)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

}  // namespace
}  // namespace furrow
