// The store under a killed writer and under a disk that refuses writes. Both run the writer in a
// forked child so the test process itself keeps working; children report through exit codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "core/prefs.h"
#include "engine/storage/sqlite_prefs.h"
#include "tests/engine/storage/prefs_test_support.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::TempDir;

// Flushes counter N under both "A" and "B" in one commit, again and again, writing each N to
// `ackFd` after its Flush returned. Never returns.
[[noreturn]] void RunCounterWriter(const std::string& path, int ackFd) {
    auto backend = OpenSqlitePrefs(path);
    if (!backend) _exit(2);
    Prefs prefs(std::move(backend));
    int32_t counter = prefs.GetInt("A");
    for (;;) {
        ++counter;
        prefs.SetInt("A", counter);
        prefs.SetInt("B", counter);
        if (!prefs.Flush()) _exit(3);
        if (write(ackFd, &counter, sizeof counter) != sizeof counter) _exit(4);
    }
}

struct RawState {
    std::string check;
    std::optional<int64_t> a, b;
};

// Reads the file with plain SQLite, the way a fresh start of the game would find it.
RawState ReadRaw(const std::string& path) {
    RawState state;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        state.check = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return state;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        state.check = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    } else {
        state.check = std::string("quick_check failed: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs WHERE type = 0 AND key IN ('A', 'B')",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            (key == "A" ? state.a : state.b) = sqlite3_column_int64(stmt, 1);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return state;
}

TEST(PrefsDurabilityTest, KilledWriterLeavesTheOldOrTheNewValue) {
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = dir.Path() + "/prefs.sqlite";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMs(0, 30);

    int64_t previous = 0;
    const int rounds = 30;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunCounterWriter(path, fds[1]);
        }
        close(fds[1]);
        // Kill only once the writer runs, so every round interrupts real commits.
        int32_t acked = 0;
        ssize_t got = read(fds[0], &acked, sizeof acked);
        if (got == sizeof acked)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        int32_t value = 0;
        while (read(fds[0], &value, sizeof value) == sizeof value) acked = value;
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "writer stopped by itself with exit code " << WEXITSTATUS(status);
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof acked)) << "writer never flushed";

        RawState state = ReadRaw(path);
        ASSERT_EQ(state.check, "ok");
        ASSERT_TRUE(state.a && state.b);
        ASSERT_EQ(*state.a, *state.b) << "a flush was applied in part";
        // Every flush that returned is stored; at most the one in flight at the kill went further.
        ASSERT_GE(*state.a, acked);
        ASSERT_LE(*state.a, int64_t{acked} + 1);
        ASSERT_GE(*state.a, previous);
        previous = *state.a;
    }
    EXPECT_GE(previous, rounds);
}

// Exit codes of the child in the next test.
enum ChildExit {
    kChildOk = 0,
    kNoStore = 10,
    kFailedFlushSucceeded,
    kWrongLog,
    kPendingLost,
    kParentGone,
    kRetryFailed,
    kRetryLeftPending,
    kLimitNotSet,
};

int64_t LargestFileSize(const std::string& path) {
    int64_t largest = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        auto size = fs::file_size(path + suffix, ec);
        if (!ec) largest = std::max<int64_t>(largest, static_cast<int64_t>(size));
    }
    return largest;
}

[[noreturn]] void RunFailingFlush(const std::string& path, int toParent, int fromParent) {
    // Retried at once, so the second flush below is a real attempt.
    auto backend = OpenSqlitePrefs(path, SqlitePrefsOptions{.retryInterval = {}});
    if (!backend) _exit(kNoStore);
    Prefs prefs(std::move(backend));
    // "added" is written before "big" in the commit, so a commit that is not atomic leaves it.
    prefs.SetInt("added", 5);
    prefs.SetInt("kept", 2);
    prefs.SetString("big", std::string(8 << 20, 'x'));

    // No file may grow past its current size, so the commit fails part way through its writes.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = static_cast<rlim_t>(LargestFileSize(path));
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kLimitNotSet);
    {
        LogCapture log;
        if (prefs.Flush()) _exit(kFailedFlushSucceeded);
        if (log.lines.size() != 1 || log.lines[0].level != LogLevel::Error ||
            log.lines[0].text.rfind("Could not save settings: ", 0) != 0) {
            _exit(kWrongLog);
        }
    }
    if (!prefs.HasPending() || prefs.GetInt("kept") != 2) _exit(kPendingLost);

    // Let the parent look at the file, then retry with room to write.
    char signalByte = 'f';
    if (write(toParent, &signalByte, 1) != 1 || read(fromParent, &signalByte, 1) != 1)
        _exit(kParentGone);
    limit.rlim_cur = hard;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kLimitNotSet);
    if (!prefs.Flush()) _exit(kRetryFailed);
    if (prefs.HasPending()) _exit(kRetryLeftPending);
    _exit(kChildOk);
}

TEST(PrefsDurabilityTest, FailedFlushKeepsTheStoreAndThePendingChanges) {
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = dir.Path() + "/prefs.sqlite";
    {
        Prefs prefs(OpenSqlitePrefs(path));
        prefs.SetInt("kept", 1);
        prefs.SetString("name", "old");
        ASSERT_TRUE(prefs.Flush());
    }

    int toParent[2], fromParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(fromParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(toParent[0]);
        close(fromParent[1]);
        RunFailingFlush(path, toParent[1], fromParent[0]);
    }
    close(toParent[1]);
    close(fromParent[0]);

    char signalByte = 0;
    bool childFailedFlush = read(toParent[0], &signalByte, 1) == 1;
    if (childFailedFlush) {
        LogCapture log;
        Prefs fresh(OpenSqlitePrefs(path));
        EXPECT_EQ(fresh.All(),
                  (std::map<std::string, PrefValue>{{"kept", 1}, {"name", std::string("old")}}));
        EXPECT_TRUE(log.lines.empty());
    }
    if (childFailedFlush) {
        signalByte = 'g';
        EXPECT_EQ(write(fromParent[1], &signalByte, 1), 1);
    }
    close(fromParent[1]);
    close(toParent[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), kChildOk);
    ASSERT_TRUE(childFailedFlush);

    Prefs after(OpenSqlitePrefs(path));
    EXPECT_EQ(after.GetInt("kept"), 2);
    EXPECT_EQ(after.GetInt("added"), 5);
    EXPECT_EQ(after.GetString("name"), "old");
    EXPECT_EQ(after.GetString("big").size(), size_t{8 << 20});
}

}  // namespace
}  // namespace furrow
