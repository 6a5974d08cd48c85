// The pond's mirror as a share of a level frame at 1280×720: frames with the mirror on and off
// alternate in one run, so both halves see the same machine load.
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=Mirror   (two software-rasteriser threads)
// Target: the mirror at 256² adds at most 20 % (mirror_share ≤ 0.20).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/on_off_frames.h"
#include "engine/render/texture.h"
#include "world/mirror_reflection.h"

namespace furrow {
namespace {

using bench::LevelRun;

void BM_MirrorShareOfLevelFrame(benchmark::State& state) {
    LevelRun run(0, 1);  // the first ploughing level starts beside the pond
    FrameOutput output;
    if (!DrawOffscreen(state, run, output)) return;
    Engine& engine = run.game->GetEngine();
    auto* mirror = engine.FindObjectOfType<MirrorReflection>();
    if (!mirror) {
        state.SkipWithError("the level has no mirror");
        return;
    }
    mirror->m_TextureSize = static_cast<int>(state.range(0));
    for (int i = 0; i < 10; ++i) run.game->Frame(1.0f / 60);
    if (!mirror->ReflectionTexture()) {
        state.SkipWithError("the mirror is not in view at the level's start");
        return;
    }
    // The tractor stands at the start; time frozen keeps the view the same in both halves.
    Time::SetScale(0);
    // A texture made or freed by the switch stays in the untimed frame.
    const bench::OnOffFrames frames =
        bench::AlternateOnOff(state, run, output, [&](bool on) { mirror->SetEnabled(on); });
    Time::SetScale(1);
    state.counters["frame_ms_mirror"] = frames.msOn;
    state.counters["frame_ms_without"] = frames.msOff;
    state.counters["mirror_share"] = frames.ShareOn();
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel("texture " + std::to_string(state.range(0)) +
                   "², LP_NUM_THREADS=" + (threads ? threads : "unset"));
}
BENCHMARK(BM_MirrorShareOfLevelFrame)
    ->Arg(256)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime();

}  // namespace
}  // namespace furrow
