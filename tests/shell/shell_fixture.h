// A game on the real content (or a small content folder of the test's own), a real store in a
// temporary folder, and the log captured.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "core/screen.h"
#include "packages/ads/ads_mediation.h"
#include "tests/support/content_dir.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace furrow::test {

class ShellTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        game_.reset();
        Application::SetUrlOpener(nullptr);
    }

    // Starts the game on `scene` with the ads network in `ads` mode ("ready" / "none").
    Engine& Start(const std::string& scene, const std::string& ads = "none", int width = 1080,
                  int height = 2340, bool dev = false, const std::string& contentDir = "") {
        GameConfig config;
        config.prefsPath = StorePath();
        ParseAdsMode(ads, config.ads);
        config.screenWidth = width;
        config.screenHeight = height;
        config.developerMode = dev;
        config.contentDir = contentDir;
        game_.reset();
        game_ = std::make_unique<Game>(config);
        EXPECT_TRUE(game_->Start(scene));
        return game_->GetEngine();
    }
    Engine& E() { return game_->GetEngine(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game_->Frame(1.0f / 60.0f);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    SceneObject* At(const std::string& path) { return E().ActiveScene().FindPath(path); }
    bool Active(const std::string& path) {
        SceneObject* o = At(path);
        return o && o->IsActiveInHierarchy();
    }
    int Count(const std::string& line) const { return log.Count(line); }
    // The game's store file, and forgetting it (as a first start finds no store).
    std::string StorePath() const { return dir_.Path() + "/prefs.sqlite"; }
    void RemoveStore() const { std::filesystem::remove(StorePath()); }
    // A content folder of the test's own: scenes by name, each holding `objects`. Each call
    // makes another folder; all are kept until the test ends.
    std::string WriteContent(const std::vector<std::pair<std::string, std::string>>& scenes) {
        ContentDir& content = *contents_.emplace_back(std::make_unique<ContentDir>());
        for (size_t i = 0; i < scenes.size(); ++i) {
            const auto& [name, objects] = scenes[i];
            content.Scene(name, "s" + std::to_string(i) + ".json",
                          "{\"name\": \"" + name + "\", \"objects\": " + objects + "}");
        }
        return content.Path();
    }

    TempDir dir_{"furrow-shell"};
    LogCapture log;
    std::vector<std::string> opened;
    std::unique_ptr<Game> game_;
    std::vector<std::unique_ptr<ContentDir>> contents_;
};

}  // namespace furrow::test
