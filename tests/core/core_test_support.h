// Shared pieces of the core tests: a content folder on disk, a log capture and an engine on it.
//
// ContentDir writes scene and template files into a fresh folder under /tmp (removed with it);
// every scene written is listed in its scenes/index.json. Template names are cached by the
// process for its whole life, so each test gives its templates names no other test uses.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/engine.h"
#include "core/log.h"

namespace furrow::test {

class ContentDir {
public:
    ContentDir() {
        char pattern[] = "/tmp/furrow-core-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir_ = made ? made : "/tmp/furrow-core-test";
        std::filesystem::create_directories(dir_ + "/scenes");
        std::filesystem::create_directories(dir_ + "/templates");
        WriteIndex();
    }
    ~ContentDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ContentDir(const ContentDir&) = delete;
    ContentDir& operator=(const ContentDir&) = delete;

    const std::string& Path() const { return dir_; }

    // Writes scenes/<file> and lists it in the index under `name`.
    void Scene(const std::string& name, const std::string& file, const std::string& text) {
        Write("scenes/" + file, text);
        scenes_[name] = file;
        WriteIndex();
    }
    void Template(const std::string& name, const std::string& text) { Write("templates/" + name + ".json", text); }

private:
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream out(dir_ + "/" + relative, std::ios::binary | std::ios::trunc);
        out << text;
    }
    void WriteIndex() {
        std::string text = "{ \"scenes\": {";
        bool first = true;
        for (auto& [name, file] : scenes_) {
            text += (first ? " \"" : ", \"") + name + "\": \"" + file + "\"";
            first = false;
        }
        Write("scenes/index.json", text + " } }");
    }
    std::string dir_;
    std::map<std::string, std::string> scenes_;
};

// Every log line written while it lives.
class LogCapture {
public:
    LogCapture() {
        id_ = Log::AddSink([this](LogLevel level, std::string_view text) {
            lines.emplace_back(text);
            if (level == LogLevel::Error) errors.emplace_back(text);
        });
    }
    ~LogCapture() { Log::RemoveSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;
    std::vector<std::string> errors;

private:
    int id_ = 0;
};

inline std::unique_ptr<Engine> MakeEngine(const ContentDir& content, int width = 1080, int height = 2340) {
    RegisterCoreTypes();
    EngineOptions options;
    options.contentDir = content.Path();
    options.screenWidth = width;
    options.screenHeight = height;
    return std::make_unique<Engine>(options, nullptr);
}

}  // namespace furrow::test
