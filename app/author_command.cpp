/*
 * Builds the power-line meshes of one scene and writes them under the content folder, or with
 * --check compares them with the files there. RunAuthorCommand sorts the arguments, loads the
 * scene into a Game of its own and has AuthorPowerlines fill a list of file names and bytes. Its
 * closing loop then takes each entry to ReadFile or WriteFile. Results go to out and failures to
 * err, while one status value gathers the exit code.
 */
#include "app/author_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/scene_file.h"
#include "core/scene_object.h"
#include "world/powerlines.h"
#include "world/powerlines_renderer.h"

namespace furrow {

std::string AuthorPowerlines(Engine& engine,
                             std::vector<std::pair<std::string, std::string>>& files) {
    files.clear();
    for (Powerlines* network : engine.FindObjectsOfType<Powerlines>(true)) {
        const std::string who = "\"" + network->Object().Name() + "\"";
        PowerlinesRenderer* renderer = network->_Renderer.Get();
        if (renderer && renderer->meshAsset.empty())
            return "power lines " + who + ": the renderer names no meshAsset";
        PowerlineAsset asset;
        if (std::string error = network->Author(asset); !error.empty())
            return "power lines " + who + ": " + error;
        // Two networks naming the same file would overwrite each other's mesh, so the second one
        // is refused before its bytes join the list.
        for (const auto& [name, _] : files)
            if (name == renderer->meshAsset)
                return "power lines " + who + ": meshAsset \"" + name + "\" is used twice";
        files.emplace_back(renderer->meshAsset, asset.Write());
    }
    return "";
}

namespace {

// False only when the file cannot be opened, and bytes then keeps its old content; an empty file
// gives true and an empty string. Binary mode leaves the bytes unconverted for the exact
// comparison under --check.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

// Writes beside the target and renames over it, so a failed write leaves the old file whole.
std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string temp = path + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The flush pushes out buffered bytes before the state is tested, so a full disk shows up
        // here; a failed open or write leaves the same fail state. The inner scope closes the file
        // before the rename.
        f.flush();
        if (!f) {
            std::filesystem::remove(temp, ec);
            return "cannot write " + temp;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return "cannot replace " + path;
    }
    return "";
}

}  // namespace

int RunAuthorCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage = "usage: furrow author powerlines SCENE [--check]\n";
    bool check = false;
    std::vector<std::string> words;
    for (const std::string& a : args) {
        if (a == "--check")
            check = true;
        else if (a.rfind("--", 0) == 0) {
            err << "furrow author: unknown option \"" << a << "\"\n" << usage;
            return 2;
        } else
            words.push_back(a);
    }
    if (words.size() != 2 || words[0] != "powerlines") {
        err << usage;
        return 2;
    }
    // Log lines of the scene's own scripts are noise here; errors still say why a load failed.
    int sink = Log::AddSink([&err](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) err << "log: " << text << "\n";
    });
    GameConfig config;
    Game game(config);
    Engine& engine = game.GetEngine();
    // Failures from here on set status instead of returning, because the sink holds a reference to
    // err and has to be removed before this function ends.
    int status = 0;
    std::vector<std::pair<std::string, std::string>> files;
    // Asked before loading, so an unknown name gives 2 while a known scene that fails to load
    // gives 1.
    if (engine.Index().FileFor(words[1]).empty()) {
        err << "furrow author: no scene named \"" << words[1] << "\"\n";
        status = 2;
    } else if (!engine.LoadSceneNow(words[1])) {
        err << "furrow author: the scene \"" << words[1] << "\" could not be loaded\n";
        status = 1;
    } else if (std::string error = AuthorPowerlines(engine, files); !error.empty()) {
        err << "furrow author: " << error << "\n";
        status = 1;
    } else if (files.empty()) {
        out << "no power lines in " << words[1] << "\n";
    }
    // One failed file does not stop the others, and a later success does not reset status.
    for (const auto& [name, bytes] : files) {
        std::string path = ContentDir() + "/" + name;
        if (check) {
            std::string stored;
            bool same = ReadFile(path, stored) && stored == bytes;
            out << name << (same ? ": up to date\n" : ": differs from a fresh build\n");
            if (!same) status = 1;
        } else if (std::string error = WriteFile(path, bytes); !error.empty()) {
            err << "furrow author: " << error << "\n";
            status = 1;
        } else {
            out << "wrote " << name << " (" << bytes.size() << " bytes)\n";
        }
    }
    Log::RemoveSink(sink);
    return status;
}

}  // namespace furrow
