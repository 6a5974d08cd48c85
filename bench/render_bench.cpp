// Offscreen frames of the showroom at 1280 × 720 on the software rasteriser.
//
// Run twice, once with two rasteriser threads and once with the machine's default:
//   LP_NUM_THREADS=2 build/bench/furrow_bench --benchmark_filter=Render
//   build/bench/furrow_bench --benchmark_filter=Render
// Reports frames per second, draw calls per frame and allocations per steady-state frame of
// the renderer (operator new is counted in this program while the renderer draws; must be 0).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/core_types.h"
#include "core/engine.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_types.h"
#include "tests/support/alloc_counter.h"

namespace furrow {
namespace {

void BM_RenderShowroom(benchmark::State& state) {
    static OffscreenContext context;
    if (!context.IsValid() && !context.Create()) {
        state.SkipWithError(context.Error().c_str());
        return;
    }
    RegisterCoreTypes();
    RegisterRenderTypes();
    RegisterMeshBuilders();
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(0)));
    EngineOptions options;
    options.contentDir = FURROW_CONTENT_DIR;
    options.screenWidth = 1280;
    options.screenHeight = 720;
    Engine engine(options, nullptr);
    GlRenderer renderer(engine);
    if (!renderer.IsReady() || !engine.LoadSceneNow("Showroom")) {
        state.SkipWithError("renderer or showroom unavailable");
        return;
    }
    for (int i = 0; i < 3; ++i) renderer.Render();
    renderer.Finish();
    long frames = 0;
    long allocations = 0;
    for (auto _ : state) {
        allocations += test::CountAllocations([&] { renderer.Render(); });
        renderer.Finish();
        ++frames;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("quality ") + QualitySettings::Current().name + ", LP_NUM_THREADS=" +
                   (threads ? threads : "default") + ", " + context.Description());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = renderer.Stats().drawCalls;
    state.counters["shadowDrawCalls"] = renderer.Stats().shadowDrawCalls;
    state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocations) / frames : 0;
    QualitySettings::SetQualityLevel(3);
}
BENCHMARK(BM_RenderShowroom)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
}  // namespace furrow
