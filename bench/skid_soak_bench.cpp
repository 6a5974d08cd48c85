// An hour of drifting, headless: the player's tractor circles on an open field of the level,
// sliding out of every lap on its handbrake, so each wheel starts and ends skids all the time.
// Memory is read at 10 and at 60 simulated minutes (resident and peak); with the marks' pool
// and each trail's points bounded the two agree.
//   furrow_bench --benchmark_filter=SkidSoak
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/level_run.h"
#include "core/scene_object.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/vehicle_types.h"
#include "world/skid_marks.h"
#include "world/skid_trail.h"

namespace furrow {
namespace {

double ResidentMB() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_SkidSoak(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bench::LevelRun run(1, 1);
        Engine& e = run.game->GetEngine();
        for (int i = 0; i < 30; ++i) run.game->Frame(1.0f / 60);
        SceneObject* player = e.FindWithTag("Player");
        SceneObject* failed = e.ActiveScene().FindPath("HUD/Failed");
        if (!player || !failed) {
            state.SkipWithError("no player's tractor or failure panel in the level");
            return;
        }
        std::vector<SkidMarks*> wheels = player->GetComponentsInChildren<SkidMarks>();
        std::vector<SceneObject*> current(wheels.size(), nullptr);
        const Vec3 field{100, 0.8f, 60};  // the open field east of the crossroads
        float heading = 0;
        vehicle::Teleport(*player, field, &heading);
        auto& inputs = vehicle::InputManager::Instance();
        long made = 0;
        int liveMax = 0;
        const long frames = static_cast<long>(minutes) * 60 * 60;
        auto start = std::chrono::steady_clock::now();
        for (long f = 0; f < frames; ++f) {
            // Six seconds a lap: four of full throttle and lock, two sliding on the handbrake.
            float t = static_cast<float>(f % 360) / 60.0f;
            if (t < 4)
                inputs.SetScriptedInput(1, 1, 0, 0);
            else
                inputs.SetScriptedInput(0.6f, -1, 0, 1);
            // Back to the middle of the field every minute, in case the slides wander.
            if (f % 3600 == 3599) vehicle::Teleport(*player, field, &heading);
            run.game->Frame(1.0f / 60);
            for (size_t w = 0; w < wheels.size(); ++w) {
                SceneObject* mark = wheels[w]->CurrentMark();
                if (mark && mark != current[w]) ++made;
                current[w] = mark;
            }
            if (f % 600 == 0) {
                int live = 0;
                e.ForEachObject(
                    [&](SceneObject& o) { live += o.GetComponent<SkidTrail>() != nullptr; });
                liveMax = std::max(liveMax, live);
            }
            if (f == 10L * 3600 - 1) {
                state.counters["rss_MB_10min"] = ResidentMB();
                state.counters["peak_rss_MB_10min"] = PeakMB();
            }
            if (failed->IsActiveInHierarchy() || run.Finished()) {
                state.SkipWithError("the level ended during the soak");
                return;
            }
        }
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["rss_MB_end"] = ResidentMB();
        state.counters["peak_rss_MB_end"] = PeakMB();
        state.counters["marks_made"] = static_cast<double>(made);
        state.counters["marks_live_max"] = liveMax;
        state.counters["simulated_s_per_wall_s"] = frames / 60.0 / wall;
        inputs.SetScriptedInput(0, 0, 0, 0);
    }
}
// 60 simulated minutes; `--benchmark_filter=SkidSoak/1` is the one-minute look.
BENCHMARK(BM_SkidSoak)->Arg(60)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace furrow
