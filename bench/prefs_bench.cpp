// Cost of Flush() on the real SQLite store in /tmp: with nothing changed (called every frame or
// on every pause) and with one changed int (a synchronous, fsynced commit).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/prefs.h"
#include "engine/storage/sqlite_prefs.h"

namespace furrow {
namespace {

// A store with a handful of typical settings in a fresh folder, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        char pattern[] = "/tmp/furrow-prefs-bench-XXXXXX";
        if (const char* made = mkdtemp(pattern)) dir_ = made;
        prefs_ = std::make_unique<Prefs>(OpenSqlitePrefs(dir_ + "/prefs.sqlite"));
        for (int i = 0; i < 32; ++i) prefs_->SetInt("setting" + std::to_string(i), i);
        prefs_->SetString("player", "grower");
        prefs_->Flush();
    }
    ~BenchStore() {
        prefs_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Prefs& Store() { return *prefs_; }

private:
    std::string dir_;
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

}  // namespace
}  // namespace furrow
