#include "app/game.h"

#include <cstdlib>
#include <filesystem>

#include "app/store_notice.h"
#include "cameras/camera_types.h"
#include "content/builders/farm_terrain.h"
#include "core/core_types.h"
#include "core/log.h"
#include "core/ui.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_types.h"
#include "engine/storage/sqlite_prefs.h"
#include "missions/mission_types.h"
#include "packages/ads/ad_overlay.h"
#include "packages/minimap/minimap_types.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/vehicle_types.h"
#include "shell/shell_types.h"
#include "world/world_types.h"

#ifndef FURROW_CONTENT_DIR
#define FURROW_CONTENT_DIR "content"
#endif

namespace furrow {

bool ParseAdsMode(const std::string& text, ads::AdsConfig& out) {
    if (text == "ready")
        out.mode = ads::Availability::Ready;
    else if (text == "none")
        out.mode = ads::Availability::None;
    else if (text == "realistic")
        out.mode = ads::Availability::Realistic;
    else
        return false;
    return true;
}

std::string DefaultContentDir() {
    if (const char* dir = std::getenv("FURROW_CONTENT"); dir && *dir) return dir;
    return FURROW_CONTENT_DIR;
}

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterCoreTypes();
    RegisterShellTypes();
    RegisterMissionTypes();
    RegisterContentTypes();
    vehicle::RegisterVehicleTypes();
    minimap::RegisterMinimapTypes();
    vehicle::Autopilot::Register();
    ads::AdOverlay::Register();
    StoreNotice::Register();
    RegisterAudioTypes();
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterMeshBuilders();
    RegisterCameraTypes();
    RegisterWorldTypes();
}

Game::Game(const GameConfig& config) {
    RegisterGameTypes();
    EngineOptions options;
    options.contentDir = config.contentDir.empty() ? DefaultContentDir() : config.contentDir;
    options.screenWidth = config.screenWidth;
    options.screenHeight = config.screenHeight;
    const char* devEnv = std::getenv("FURROW_DEV");
    options.developerMode = config.developerMode || (devEnv && std::string(devEnv) == "1");
    std::unique_ptr<PrefsBackend> backend;
    if (!config.prefsPath.empty()) backend = OpenSqlitePrefs(config.prefsPath);
    engine_ = std::make_unique<Engine>(options, std::make_unique<Prefs>(std::move(backend)));

    auto world = std::make_unique<PhysicsWorld>();
    engine_->SetPhysics(world.get());
    physics_ = std::move(world);
    // Every button a player presses answers with a click.
    ui::SetClickSound([] {
        static std::shared_ptr<const AudioClip> click = AudioClipLibrary::Build("click");
        if (click) AudioMixer::Get().Start(click, VoiceParams{0.6f, 0.6f});
    });
    ads::AdsMediation::Instance().Configure(config.ads);
    // Ad callbacks run at the frame boundary, on this thread.
    adsHook_ =
        engine_->AddFrameBeginHook([](float dt) { ads::AdsMediation::Instance().Update(dt); });
    ui::SetPointerBlocker(
        [engine = engine_.get()] { return ads::AdOverlay::TakeInput(engine->InputData()); });
    // Every scene gets the card an ad is shown on.
    Engine* engine = engine_.get();
    engine_->AddSceneActivatedHook([engine](const std::string&) {
        ads::AdOverlay::AddTo(*engine);
        StoreNotice::AddTo(*engine);
    });
    // What the store has to tell the player (a save restored from its copy, saving impossible).
    engine_->AddFrameBeginHook([engine](float) {
        if (std::string notice = engine->Store().TakeNotice(); !notice.empty())
            StoreNotice::Show(*engine, notice);
    });
    if (!config.replaysFolder.empty()) {
        recorder_ = std::make_unique<ReplayRecorder>(*engine_);
        recorder_->onFinished = [folder = config.replaysFolder](Replay& replay) {
            GhostTracks::SetLastDrive(std::make_shared<GhostTrack>(replay.poses));
            StoreReplay(replay, folder);
        };
        GhostTracks::SetBestSource([folder = config.replaysFolder](int level, int type) {
            return BestGhostTrack(folder, level, type);
        });
        // Registered after the recorder's own hook: a drive it finishes on leaving is not kept
        // as the next scene's last drive.
        engine_->AddSceneActivatedHook(
            [](const std::string&) { GhostTracks::SetLastDrive(nullptr); });
    }
}

std::string ReplaysFolderOf(const std::string& prefsPath) {
    std::filesystem::path folder = std::filesystem::path(prefsPath).parent_path();
    return (folder.empty() ? std::filesystem::path("replays") : folder / "replays").string();
}

Game::~Game() {
    recorder_.reset();
    GhostTracks::SetBestSource(nullptr);
    GhostTracks::SetLastDrive(nullptr);
    // Every orderly exit ends here (quit panel, window closed, end of a sim, SIGTERM): values
    // written without a flush of their own, such as the chosen level, are kept.
    engine_->Store().Flush();
    ui::SetPointerBlocker(nullptr);
    ui::SetClickSound(nullptr);
    // The physics world detaches every body before the engine frees the scene.
    if (physics_) engine_->SetPhysics(nullptr);
    physics_.reset();
    engine_.reset();
    ads::AdsMediation::Instance().Configure(ads::AdsConfig{});
}

bool Game::Start(const std::string& firstScene) {
    return engine_->LoadSceneNow(firstScene);
}

}  // namespace furrow
