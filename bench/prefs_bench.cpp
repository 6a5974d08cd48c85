// Cost of the real SQLite store in /tmp: Flush() with nothing changed (called every frame or on
// every pause), with one changed int (a synchronous, fsynced commit), and opening a store of a
// first run's size (what every start of the game and of `furrow prefs` pays), once as it mostly
// is (the last-good copy is recent) and once writing the copy each time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/prefs.h"
#include "engine/storage/sqlite_prefs.h"

namespace furrow {
namespace {

// A store of about a first run's size in a fresh folder, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        char pattern[] = "/tmp/furrow-prefs-bench-XXXXXX";
        if (const char* made = mkdtemp(pattern)) dir_ = made;
        path_ = dir_ + "/prefs.sqlite";
        prefs_ = std::make_unique<Prefs>(OpenSqlitePrefs(path_));
        for (int i = 0; i < 80; ++i) prefs_->SetInt("setting" + std::to_string(i), i);
        prefs_->SetString("player", "grower");
        prefs_->Flush();
    }
    ~BenchStore() {
        prefs_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Prefs& Store() { return *prefs_; }
    const std::string& Path() const { return path_; }
    void Close() { prefs_.reset(); }

private:
    std::string dir_;
    std::string path_;
    std::unique_ptr<Prefs> prefs_;
};

void BM_PrefsCleanFlush(benchmark::State& state) {
    BenchStore store;
    for (auto _ : state) benchmark::DoNotOptimize(store.Store().Flush());
}
BENCHMARK(BM_PrefsCleanFlush);

void BM_PrefsFlushOneKey(benchmark::State& state) {
    BenchStore store;
    int32_t counter = 0;
    for (auto _ : state) {
        store.Store().SetInt("counter", ++counter);
        if (!store.Store().Flush()) state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_PrefsFlushOneKey);

void BM_PrefsOpen(benchmark::State& state) {
    BenchStore store;
    store.Close();
    for (auto _ : state) {
        Prefs prefs(OpenSqlitePrefs(store.Path()));
        if (prefs.All().size() != 81) state.SkipWithError("store not read");
    }
}
BENCHMARK(BM_PrefsOpen)->Unit(benchmark::kMicrosecond);

void BM_PrefsOpenWritingTheCopy(benchmark::State& state) {
    BenchStore store;
    store.Close();
    for (auto _ : state) {
        Prefs prefs(OpenSqlitePrefs(store.Path(), SqlitePrefsOptions{.copyInterval = {}}));
        if (prefs.All().size() != 81) state.SkipWithError("store not read");
    }
}
BENCHMARK(BM_PrefsOpenWritingTheCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furrow
