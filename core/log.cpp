/*
 * Passes each log line to the registered sinks in the order they were added, or to stderr while
 * there are none. The sinks sit in one process-wide list and are removed by the id given at
 * registration. A file sink is an ordinary sink whose callable holds the open file.
 */
#include "core/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace furrow {
namespace {
struct SinkEntry {
    int id;
    Log::Sink sink;
};
std::vector<SinkEntry>& Sinks() {
    static std::vector<SinkEntry> sinks;
    return sinks;
}
int nextSinkId = 1;
const char* LevelPrefix(LogLevel level) {
    return level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& sinks = Sinks();
    if (sinks.empty()) {
        const char* prefix = LevelPrefix(level);
        // The length is passed explicitly because a string_view need not end in a zero byte.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        return;
    }
    // A sink may remove itself while writing; walk a copy.
    auto snapshot = sinks;
    for (auto& entry : snapshot) entry.sink(level, text);
}

int Log::AddSink(Sink sink) {
    // Ids start at 1, which leaves 0 free to mean failure in AddFileSink.
    int id = nextSinkId++;
    Sinks().push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = Sinks();
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->id == id) {
            sinks.erase(it);
            return;
        }
    }
}

int Log::AddFileSink(const std::string& path, std::string& error) {
    std::error_code ec;
    std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (std::filesystem::exists(file, ec)) std::filesystem::rename(file, path + ".old", ec);
    std::shared_ptr<FILE> out(std::fopen(path.c_str(), "w"), [](FILE* f) {
        if (f) std::fclose(f);
    });
    if (!out) {
        error = std::strerror(errno);
        return 0;
    }
    // The callable shares ownership of the file, which closes when its last copy is gone. A sink
    // removed during Write therefore stays open until the snapshot there is dropped.
    return AddSink([out](LogLevel level, std::string_view text) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        char stamp[32] = "";
        if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%F %T", &local);
        const char* prefix = LevelPrefix(level);
        std::fprintf(out.get(), "%s %s%.*s\n", stamp, prefix, static_cast<int>(text.size()),
                     text.data());
        std::fflush(out.get());
    });
}

}  // namespace furrow
