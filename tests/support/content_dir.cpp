/*
 * Writes scene and template files below a temporary folder and keeps the scene index in step. The
 * constructor makes the subfolders first, because writing a file creates no folder; each scene
 * added then rewrites the whole index from the map.
 */
#include "tests/support/content_dir.h"

#include <filesystem>

namespace furrow::test {

ContentDir::ContentDir() {
    // With an empty path the folders would be made at the filesystem root.
    if (Path().empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(Path() + "/scenes", ec);
    std::filesystem::create_directories(Path() + "/templates", ec);
    WriteIndex();
}

void ContentDir::Scene(const std::string& name, const std::string& file, const std::string& text) {
    Write("scenes/" + file, text);
    scenes_[name] = file;
    WriteIndex();
}

void ContentDir::Template(const std::string& name, const std::string& text) {
    Write("templates/" + name + ".json", text);
}

void ContentDir::Write(const std::string& relative, const std::string& text) const {
    if (!Path().empty()) WriteFile(Path() + "/" + relative, text);
}

void ContentDir::WriteIndex() const {
    std::string text = "{ \"scenes\": {";
    bool first = true;
    for (const auto& [name, file] : scenes_) {
        // One scene gives { "scenes": { "Meadow": "meadow.json" } }.
        text += (first ? " \"" : ", \"") + name + "\": \"" + file + "\"";
        first = false;
    }
    Write("scenes/index.json", text + " } }");
}

}  // namespace furrow::test
