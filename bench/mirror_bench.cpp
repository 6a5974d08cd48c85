// The pond's mirror as a share of a level frame at 1280×720: frames with the mirror on and off
// alternate in one run, so both halves see the same machine load.
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=Mirror   (two software-rasteriser threads)
// Target: the mirror at 256² adds at most 20 % (mirror_share ≤ 0.20).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "engine/render/texture.h"
#include "world/mirror_reflection.h"

namespace furrow {
namespace {

using bench::LevelRun;
using Clock = std::chrono::steady_clock;

void BM_MirrorShareOfLevelFrame(benchmark::State& state) {
    LevelRun run(1, 0);
    FrameOutput output;
    if (!output.UseOffscreen(run.game->GetEngine())) {
        state.SkipWithError(output.Error().c_str());
        return;
    }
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
    double on = 0, off = 0;
    int framesOn = 0, framesOff = 0;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            mirror->SetEnabled(half == 0);
            run.game->Frame(1.0f / 60);  // a texture made or freed stays out of the timing
            output.Finish();
            auto start = Clock::now();
            for (int i = 0; i < 4; ++i) {
                run.game->Frame(1.0f / 60);
                output.Finish();
            }
            double s = std::chrono::duration<double>(Clock::now() - start).count();
            (half == 0 ? on : off) += s;
            (half == 0 ? framesOn : framesOff) += 4;
        }
    }
    Time::SetScale(1);
    double msOn = on * 1000 / framesOn, msOff = off * 1000 / framesOff;
    state.counters["frame_ms_mirror"] = msOn;
    state.counters["frame_ms_without"] = msOff;
    state.counters["mirror_share"] = (msOn - msOff) / msOff;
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
