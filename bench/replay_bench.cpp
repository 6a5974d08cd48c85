// Replays: what recording costs a level frame (its frame-begin work against the whole frame, in
// one run), its allocations per frame after the first second (must be 0), the file's size
// scaled to a 2-minute drive, and how fast a replay is verified (simulated seconds per wall
// second, the target is at least 150).
//   furrow_bench --benchmark_filter=Replay
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "app/game.h"
#include "app/replay.h"
#include "core/log.h"
#include "packages/vehicle/autopilot.h"
#include "tests/support/alloc_counter.h"

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;

bool Finished(Engine& e) {
    SceneObject* finish = e.ActiveScene().FindPath("HUD/Finish");
    return finish && finish->IsActiveInHierarchy();
}

// Level 3 of the no-trailer group, the longest drive, by the autopilot.
void BM_Replay(benchmark::State& state) {
    int sink = Log::AddSink([](LogLevel, std::string_view) {});
    double recordSeconds = 0, frameSeconds = 0, simulated = 0, verifyWall = 0;
    long allocations = 0, counted = 0;
    size_t bytes = 0;
    bool equal = true;
    for (auto _ : state) {
        GameConfig config;
        ParseAdsMode("none", config.ads);
        std::optional<Replay> recorded;
        {
            Game game(config);
            Engine& e = game.GetEngine();
            e.Store().SetInt("TruckLevelID", 3);
            e.Store().SetInt("LevelType", 1);
            e.Store().SetInt("TruckLevelNum", 5);
            // The recorder's frame-begin work, bracketed by two hooks of this benchmark.
            Clock::time_point before;
            bool measure = false;
            e.AddFrameBeginHook([&](float) {
                if (measure) test::BeginAllocationCount();
                before = Clock::now();
            });
            ReplayRecorder recorder(e);
            recorder.onFinished = [&](Replay& r) { recorded = r; };
            e.AddFrameBeginHook([&](float) {
                recordSeconds +=
                    measure ? std::chrono::duration<double>(Clock::now() - before).count() : 0;
                if (measure) allocations += test::EndAllocationCount();
            });
            game.Start("MainLevel");
            for (int i = 0; i < 30; ++i) game.Frame(1.0f / 60);
            vehicle::Autopilot::SetForActiveLevel(true);
            recorder.NoteAutopilot(true);
            for (int frames = 0; !Finished(e) && frames < 60 * 240; ++frames) {
                measure = frames >= 60;
                auto start = Clock::now();
                game.Frame(1.0f / 60);
                if (measure) {
                    frameSeconds += std::chrono::duration<double>(Clock::now() - start).count();
                    ++counted;
                }
            }
            measure = false;
            game.Frame(1.0f / 60);  // the recorder sees the outcome
        }
        if (!recorded) {
            state.SkipWithError("no drive was recorded");
            break;
        }
        bytes = WriteReplay(*recorded).size();
        Game game(config);
        ReplayRun run;
        std::string error;
        auto start = Clock::now();
        PlayReplay(game.GetEngine(), *recorded, run, error);
        verifyWall += std::chrono::duration<double>(Clock::now() - start).count();
        simulated += recorded->frames / 60.0;
        equal = equal && FirstReplayDifference(*recorded, run).empty();
        state.counters["drive_s"] = recorded->frames / 60.0;
        state.counters["bytes_per_2_min"] = static_cast<double>(bytes) * 7200.0 / recorded->frames;
    }
    Log::RemoveSink(sink);
    state.counters["record_share_of_frame"] = frameSeconds > 0 ? recordSeconds / frameSeconds : 0;
    state.counters["record_allocs_per_frame"] =
        counted ? static_cast<double>(allocations) / static_cast<double>(counted) : 0;
    state.counters["verify_s_per_wall_s"] = verifyWall > 0 ? simulated / verifyWall : 0;
    state.counters["replay_bytes"] = static_cast<double>(bytes);
    state.counters["verified_equal"] = equal ? 1 : 0;
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace furrow
