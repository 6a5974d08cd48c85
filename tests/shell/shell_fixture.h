// A game on the real content (or a small content folder of the test's own), a real store in a
// temporary folder, and the log captured.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "core/screen.h"
#include "packages/ads/ads_mediation.h"

namespace furrow::test {

class ShellTest : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/furrow-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        sink_ = Log::AddSink([this](LogLevel, std::string_view t) { log.emplace_back(t); });
        Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        game_.reset();
        Log::RemoveSink(sink_);
        Application::SetUrlOpener(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Starts the game on `scene` with the ads network in `ads` mode ("ready" / "none").
    Engine& Start(const std::string& scene, const std::string& ads = "none", int width = 1080, int height = 2340,
                  bool dev = false, const std::string& contentDir = "") {
        GameConfig config;
        config.prefsPath = dir_ + "/prefs.sqlite";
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
    int Count(const std::string& line) const {
        int n = 0;
        for (auto& l : log) n += l == line;
        return n;
    }
    // A content folder of the test's own: scenes by name, each holding `objects`.
    std::string WriteContent(const std::vector<std::pair<std::string, std::string>>& scenes) {
        std::string root = dir_ + "/content";
        std::filesystem::create_directories(root + "/scenes");
        std::string index = "{\"scenes\": {";
        for (size_t i = 0; i < scenes.size(); ++i) {
            std::string file = "s" + std::to_string(i) + ".json";
            std::ofstream(root + "/scenes/" + file) << "{\"name\": \"" << scenes[i].first << "\", \"objects\": " << scenes[i].second << "}";
            index += (i ? ", " : "") + std::string("\"") + scenes[i].first + "\": \"" + file + "\"";
        }
        std::ofstream(root + "/scenes/index.json") << index << "}}";
        return root;
    }

    std::string dir_;
    std::vector<std::string> log;
    std::vector<std::string> opened;
    std::unique_ptr<Game> game_;
    int sink_ = 0;
};

}  // namespace furrow::test
