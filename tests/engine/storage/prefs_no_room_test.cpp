// The store on a folder that cannot be written and on a full disk. Each case runs in a forked
// child, which takes the room away with what works for this user: a private mount namespace
// (root, or an unprivileged user namespace) for a read-only bind mount and a small tmpfs; else
// chmod for the folder (it stops only users other than root) and a file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored so writes fail with EFBIG) for the full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/prefs.h"
#include "engine/storage/sqlite_prefs.h"
#include "tests/engine/storage/prefs_test_support.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::ReadFile;
using test::TempDir;

constexpr int kSkipped = 77;

// The child's side: failed checks are written to the parent, which reports them.
class ChildReport {
public:
    explicit ChildReport(int fd) : fd_(fd) {}
    void Check(bool ok, const std::string& what) {
        if (ok) return;
        failed_ = true;
        Say(what);
    }
    [[noreturn]] void Skip(const std::string& why) {
        Say(why);
        _exit(kSkipped);
    }
    bool Failed() const { return failed_; }

private:
    void Say(const std::string& text) {
        std::string line = text + "\n";
        if (write(fd_, line.data(), line.size()) < 0) failed_ = true;
    }
    int fd_;
    bool failed_ = false;
};

// Runs `body` in a forked child with a fresh folder; returns the child's exit code and what it
// reported.
int RunInChild(const std::function<void(ChildReport&, const std::string& folder)>& body,
               std::string& report) {
    TempDir dir;
    int fds[2];
    if (dir.Path().empty() || pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ChildReport r(fds[1]);
        body(r, dir.Path());
        _exit(r.Failed() ? 1 : 0);
    }
    close(fds[1]);
    char buffer[512];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, got);
    close(fds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WriteText(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Gives this (single-threaded, forked) process mounts of its own. False when it may not.
bool EnterPrivateMounts() {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0) return false;
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A store with progress in it, closed in order (no -wal left). With `crashAfter`, a second
// writer commits `Coins` = 9100 and dies without closing, leaving the -wal and -shm files.
void MakeStore(const std::string& path, bool crashAfter, ChildReport& r) {
    {
        Prefs prefs(OpenSqlitePrefs(path));
        prefs.SetInt("Coins", 8200);
        prefs.SetString("Name", "grower");
        r.Check(prefs.Flush(), "the store could not be made");
    }
    if (!crashAfter) return;
    pid_t writer = fork();
    if (writer == 0) {
        Prefs prefs(OpenSqlitePrefs(path));
        prefs.SetInt("Coins", 9100);
        _exit(prefs.Flush() ? 0 : 1);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    r.Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the crashing writer did not write");
    r.Check(fs::exists(path + "-wal"), "the crash left no -wal file");
}

// What must hold with the room taken away and after `giveBack`: the stored progress is shown
// and played, flushes fail with one log line, nothing on disk changes, and once there is room
// again the next due retry saves everything.
void ExpectReadOnlyThenSaved(const std::string& path, int32_t coins,
                             const std::function<void()>& giveBack,
                             std::chrono::seconds retryInterval, ChildReport& r) {
    const std::string before = ReadFile(path);
    LogCapture log;
    auto prefs = std::make_unique<Prefs>(
        OpenSqlitePrefs(path, SqlitePrefsOptions{.retryInterval = retryInterval}));
    r.Check(prefs->GetInt("Coins") == coins,
            "coins shown: " + std::to_string(prefs->GetInt("Coins")));
    r.Check(prefs->GetString("Name") == "grower", "name not shown");
    r.Check(!prefs->TakeNotice().empty(), "the player is not told that saving is impossible");
    r.Check(log.lines.size() == 1 && log.lines[0].level == LogLevel::Warning &&
                log.lines[0].text.find("read-only") != std::string::npos,
            "open: " + (log.lines.empty() ? std::string("no line") : log.lines[0].text));
    prefs->AddInt("Coins", 100);
    for (int frame = 0; frame < 50; ++frame) r.Check(!prefs->Flush(), "a flush succeeded");
    r.Check(log.lines.size() == 2,
            "failing flushes wrote " + std::to_string(log.lines.size() - 1) + " lines");
    r.Check(ReadFile(path) == before, "the file changed");
    r.Check(prefs->GetInt("Coins") == coins + 100, "the change was lost in memory");

    giveBack();
    if (retryInterval.count() > 0) {
        r.Check(!prefs->Flush(), "retried before the interval");
        std::this_thread::sleep_for(retryInterval + std::chrono::milliseconds(50));
    }
    r.Check(prefs->Flush(), "no save once there was room again");
    r.Check(!log.lines.empty() && log.lines.back().text == "Settings are saved again.",
            "recovery not logged");
    prefs.reset();
    Prefs again(OpenSqlitePrefs(path));
    r.Check(again.GetInt("Coins") == coins + 100,
            "coins after reopening: " + std::to_string(again.GetInt("Coins")));
    r.Check(again.GetString("Name") == "grower", "name lost");
}

struct RoomCase {
    const char* name;
    bool crashAfter;
};

TEST(PrefsNoRoomTest, ReadOnlyFolderShowsTheProgressAndSavesWhenWritableAgain) {
    const RoomCase cases[] = {{"after an orderly close", false}, {"after a crash", true}};
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string report;
        int code = RunInChild(
            [&](ChildReport& r, const std::string& folder) {
                const std::string path = folder + "/prefs.sqlite";
                MakeStore(path, c.crashAfter, r);
                std::function<void()> giveBack;
                if (EnterPrivateMounts()) {
                    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                              nullptr) != 0)
                        r.Skip("no read-only bind mount");
                    giveBack = [&] {
                        r.Check(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND,
                                      nullptr) == 0,
                                "could not remount");
                    };
                } else if (geteuid() != 0) {
                    // The files too: a -wal and -shm left by a crash can be written in place.
                    auto setModes = [&](mode_t folderMode, mode_t fileMode) {
                        chmod(folder.c_str(), folderMode);
                        for (const char* suffix : {"", "-wal", "-shm"})
                            chmod((path + suffix).c_str(), fileMode);
                    };
                    setModes(0555, 0444);
                    giveBack = [setModes] { setModes(0755, 0644); };
                } else {
                    r.Skip("root without a mount namespace: nothing makes a folder read-only");
                }
                ExpectReadOnlyThenSaved(path, c.crashAfter ? 9100 : 8200, giveBack,
                                        std::chrono::seconds(0), r);
            },
            report);
        if (code == kSkipped) GTEST_SKIP() << report;
        EXPECT_EQ(code, 0) << report;
    }
}

// Fills the file system of `folder` until a write fails; returns the filler's path.
std::string FillDisk(const std::string& folder, ChildReport& r) {
    const std::string filler = folder + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    std::string chunk(4096, 'f');
    while (fd >= 0 && write(fd, chunk.data(), chunk.size()) > 0) {
    }
    r.Check(fd >= 0 && errno == ENOSPC, "the disk did not fill up");
    if (fd >= 0) close(fd);
    return filler;
}

TEST(PrefsNoRoomTest, FullDiskShowsTheProgressAndSavesWhenThereIsRoom) {
    struct Way {
        const char* name;
        bool tmpfs;  // else a file size limit
    };
    for (const Way way : {Way{"small file system", true}, Way{"file size limit", false}}) {
        SCOPED_TRACE(way.name);
        std::string report;
        int code = RunInChild(
            [&](ChildReport& r, const std::string& folder) {
                const std::string path = folder + "/prefs.sqlite";
                std::function<void()> giveBack;
                if (way.tmpfs) {
                    if (!EnterPrivateMounts() ||
                        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
                        r.Skip("no tmpfs mount here");
                    MakeStore(path, false, r);
                    std::string filler = FillDisk(folder, r);
                    giveBack = [filler] { fs::remove(filler); };
                } else {
                    MakeStore(path, false, r);
                    signal(SIGXFSZ, SIG_IGN);
                    rlimit limit{};
                    getrlimit(RLIMIT_FSIZE, &limit);
                    const rlim_t unlimited = limit.rlim_cur;
                    // No file may grow: the 32 KiB shared-memory index cannot be made.
                    limit.rlim_cur = fs::file_size(path);
                    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) r.Skip("no file size limit");
                    giveBack = [&r, limit, unlimited]() mutable {
                        limit.rlim_cur = unlimited;
                        r.Check(setrlimit(RLIMIT_FSIZE, &limit) == 0, "limit not lifted");
                    };
                }
                ExpectReadOnlyThenSaved(path, 8200, giveBack, std::chrono::seconds(1), r);
            },
            report);
        if (code == kSkipped) {
            std::cout << "[ skipped  ] " << way.name << ": " << report;
            continue;
        }
        EXPECT_EQ(code, 0) << report;
    }
}

// Damage found when no new file can be written: the copy is shown, and the rebuilt store is
// written with the first save that finds room.
TEST(PrefsNoRoomTest, DamagedStoreOnAFullDiskIsRebuiltWhenThereIsRoom) {
    std::string report;
    int code = RunInChild(
        [](ChildReport& r, const std::string& folder) {
            const std::string path = folder + "/prefs.sqlite";
            MakeStore(path, false, r);
            r.Check(fs::exists(path + ".lastgood"), "no copy");
            std::string bytes = ReadFile(path);
            for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i);
            test::WriteFile(path, bytes);

            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlim_t unlimited = limit.rlim_cur;
            limit.rlim_cur = 0;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) r.Skip("no file size limit");
            LogCapture log;
            auto prefs = std::make_unique<Prefs>(
                OpenSqlitePrefs(path, SqlitePrefsOptions{.retryInterval = {}}));
            r.Check(prefs->GetInt("Coins") == 8200, "the copy is not shown");
            prefs->SetInt("Coins", 8300);
            r.Check(!prefs->Flush() && !prefs->Flush(), "saved with no room");

            limit.rlim_cur = unlimited;
            r.Check(setrlimit(RLIMIT_FSIZE, &limit) == 0, "limit not lifted");
            r.Check(prefs->Flush(), "not saved once there was room");
            prefs.reset();
            Prefs again(OpenSqlitePrefs(path));
            r.Check(again.GetInt("Coins") == 8300,
                    "coins " + std::to_string(again.GetInt("Coins")));
            r.Check(again.GetString("Name") == "grower", "the rest of the copy was not written");
        },
        report);
    if (code == kSkipped) GTEST_SKIP() << report;
    EXPECT_EQ(code, 0) << report;
}

}  // namespace
}  // namespace furrow
