// The chase camera's own cost per frame in the level scene while the autopilot drives: one
// physics step (acceleration and the occlusion line cast) and one after-frame placement, for
// each view, against the whole headless frame around it. Allocations inside the camera's steps
// are counted; they must be 0.
//   furrow_bench --benchmark_filter=Camera
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/level_run.h"
#include "cameras/drivo_camera.h"
#include "packages/vehicle/autopilot.h"
#include "tests/support/alloc_counter.h"

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;

void BM_CameraPerFrame(benchmark::State& state) {
    bench::LevelRun run(2, 0);
    Engine& engine = run.game->GetEngine();
    for (int i = 0; i < 30; ++i) run.game->Frame(1.0f / 60);
    Drivo_Camera* cam = engine.FindObjectOfType<Drivo_Camera>();
    if (!cam) {
        state.SkipWithError("no chase camera in the level");
        return;
    }
    vehicle::Autopilot::SetForActiveLevel(true);
    cam->ChangeCamera(static_cast<CameraMode>(state.range(0)));
    for (int i = 0; i < 120; ++i) run.game->Frame(1.0f / 60);  // hitched, the view set up

    double cameraSeconds = 0, frameSeconds = 0;
    long frames = 0;
    long allocations = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        run.game->Frame(1.0f / 60);
        auto framed = Clock::now();
        allocations += test::CountAllocations([&] {
            cam->OnPhysicsStep();
            cam->OnAfterFrame();
        });
        cameraSeconds += std::chrono::duration<double>(Clock::now() - framed).count();
        frameSeconds += std::chrono::duration<double>(framed - start).count();
        ++frames;
        if (run.Finished()) state.SkipWithError("the level ended during the measurement");
    }
    const char* mode =
        EnumInfoOf(static_cast<CameraMode*>(nullptr)).NameOf(static_cast<int>(cam->cameraMode));
    state.SetLabel(mode ? mode : "?");
    state.counters["camera_us"] = frames ? 1e6 * cameraSeconds / frames : 0;
    state.counters["frame_us"] = frames ? 1e6 * frameSeconds / frames : 0;
    state.counters["camera_vs_frame"] = frameSeconds > 0 ? cameraSeconds / frameSeconds : 0;
    state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocations) / frames : 0;
}
BENCHMARK(BM_CameraPerFrame)->DenseRange(0, 5)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furrow
