// The level scene's load: the whole map with every level of both groups present and one active,
// from a fresh game to its first frame, headless and drawn offscreen at 1280x720 (the GL uploads
// of terrain, batches and meshes included): wall time, resident and peak memory.
//   furrow_bench --benchmark_filter=LevelSceneLoad
// FURROW_BENCH_CONTENT=DIR loads another content folder (an older map, to compare with).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/frame_output.h"
#include "app/game.h"
#include "core/engine.h"
#include "core/log.h"

namespace furrow {
namespace {

double ResidentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_LevelSceneLoad(benchmark::State& state) {
    const int sink = Log::AddSink([](LogLevel, std::string_view) {});
    const char* content = std::getenv("FURROW_BENCH_CONTENT");
    double total = 0, resident = 0;
    for (auto _ : state) {
        GameConfig config;
        ParseAdsMode("none", config.ads);
        if (content) config.contentDir = content;
        config.screenWidth = 1280;
        config.screenHeight = 720;
        auto game = std::make_unique<Game>(config);
        Engine& e = game->GetEngine();
        auto output = std::make_unique<FrameOutput>();
        if (state.range(2) && !output->UseOffscreen(e)) {
            state.SkipWithError(output->Error().c_str());
            break;
        }
        e.Store().SetInt("TruckLevelID", static_cast<int>(state.range(0)));
        e.Store().SetInt("LevelType", static_cast<int>(state.range(1)));
        const auto start = std::chrono::steady_clock::now();
        if (!game->Start("MainLevel")) state.SkipWithError("the level scene did not load");
        game->Frame(1.0f / 60);
        output->Finish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
        resident = ResidentMB();
        output.reset();  // the renderer goes before the engine it draws
        game.reset();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["load_s"] = total / static_cast<double>(state.iterations());
    state.counters["rss_after_load_MB"] = resident;
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
    Log::RemoveSink(sink);
}
// Level, group (0 with a trailer), drawn: the first trailer level and the last level without a
// trailer, headless and drawn.
BENCHMARK(BM_LevelSceneLoad)
    ->Args({0, 0, 0})
    ->Args({9, 1, 0})
    ->Args({0, 0, 1})
    ->Args({9, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

}  // namespace
}  // namespace furrow
