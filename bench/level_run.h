// A level of the level scene loaded in a headless Game with the log silenced, for benchmarks.
#pragma once
#include <benchmark/benchmark.h>

#include <memory>

#include "app/frame_output.h"

#include "app/game.h"
#include "core/engine.h"
#include "core/log.h"
#include "engine/render/quality_settings.h"

namespace furrow::bench {

struct LevelRun {
    // `type` 0 is the trailer group, 1 the no-trailer group.
    explicit LevelRun(int level, int type, int width = 1280, int height = 720) {
        sink = Log::AddSink([](LogLevel, std::string_view) {});
        GameConfig config;
        ParseAdsMode("none", config.ads);
        config.screenWidth = width;
        config.screenHeight = height;
        game = std::make_unique<Game>(config);
        Engine& e = game->GetEngine();
        e.Store().SetInt("TruckLevelID", level);
        e.Store().SetInt("LevelType", type);
        e.Store().SetInt("TruckLevelNum", 5);
        // The level applies the stored quality as it starts: the one under measurement.
        e.Store().SetInt("Quality", QualitySettings::GetQualityLevel());
        game->Start("MainLevel");
    }
    ~LevelRun() {
        game.reset();
        Log::RemoveSink(sink);
    }
    bool Finished() {
        SceneObject* finish = game->GetEngine().ActiveScene().FindPath("HUD/Finish");
        return finish && finish->IsActiveInHierarchy();
    }
    std::unique_ptr<Game> game;
    int sink = 0;
};

// Draws the run offscreen through `output`; false, with the benchmark skipped and why, where
// there is no GL.
inline bool DrawOffscreen(benchmark::State& state, LevelRun& run, FrameOutput& output) {
    if (output.UseOffscreen(run.game->GetEngine())) return true;
    state.SkipWithError(output.Error().c_str());
    return false;
}

}  // namespace furrow::bench
