// Game: the engine set up with the game's content, store, ads service and scripts; shared by
// every mode of the executable (play, sim, demo) and by scene tests.
#pragma once
#include <memory>
#include <string>

#include "app/replay.h"
#include "core/engine.h"
#include "packages/ads/ads_mediation.h"

namespace furrow {

struct GameConfig {
    std::string contentDir;  // empty: the content folder this build was made from
    std::string prefsPath;   // empty: an in-memory store
    ads::AdsConfig ads;      // the simulated network's behaviour
    int screenWidth = 1080;
    int screenHeight = 2340;
    bool developerMode = false;
    std::string replaysFolder;  // where each level drive is kept; empty: drives are not recorded
};

// Where `furrow play` keeps its replays: beside the saved data, in replays/.
std::string ReplaysFolderOf(const std::string& prefsPath);

// "ready" / "none" / "realistic" → an ads configuration; false for anything else.
bool ParseAdsMode(const std::string& text, ads::AdsConfig& out);
std::string DefaultContentDir();
// Registers every component type of the game (idempotent).
void RegisterGameTypes();

class PhysicsBackend;

class Game {
public:
    explicit Game(const GameConfig& config);
    ~Game();

    Engine& GetEngine() { return *engine_; }
    // Loads the first scene; false (logged) when it cannot be loaded.
    bool Start(const std::string& firstScene);
    void Frame(float unscaledSeconds) { engine_->RunFrame(unscaledSeconds); }
    // Null when the configuration records no drives.
    ReplayRecorder* Recorder() { return recorder_.get(); }

private:
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<PhysicsBackend> physics_;  // goes before the engine
    std::unique_ptr<ReplayRecorder> recorder_;
    int adsHook_ = 0;
};

}  // namespace furrow
