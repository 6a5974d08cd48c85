/*
 * Gives the fuzz targets one scratch folder per process and a muted log. Both are set up once, on
 * the first call, through function-local statics, while ClearScratch and WriteFile do their work
 * anew on each call.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/log.h"

namespace furrow::fuzz {
namespace {
std::string MakeScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "furrow-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    // The exit handler captures nothing, so it reaches the path through this static. It is
    // constructed before the handler is registered, so it is still alive when the handler runs.
    static std::string dir = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    return pattern;
}
}  // namespace

const std::string& ScratchDir() {
    static const std::string dir = MakeScratch();
    return dir;
}

void ClearScratch() {
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void SilenceLog() {
    static bool done = (Log::AddSink([](LogLevel, std::string_view) {}), true);
    (void)done;
}

}  // namespace furrow::fuzz
