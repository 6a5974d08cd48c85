// The level scene started as a content test looks at it: no ads, the log kept out of the output,
// one frame run so every object has started.
#pragma once
#include <gtest/gtest.h>

#include "app/game.h"
#include "tests/support/log_capture.h"

namespace furrow::test {

inline GameConfig NoAdsConfig() {
    GameConfig config;
    ParseAdsMode("none", config.ads);
    return config;
}

struct LevelScene {
    LogCapture log;
    Game game{NoAdsConfig()};
    Engine& e = game.GetEngine();
    // Starts it; call with ASSERT_TRUE.
    bool Start() {
        if (!game.Start("MainLevel")) return false;
        game.Frame(1.0f / 60);
        return true;
    }
};

}  // namespace furrow::test
