#include "engine/storage/sqlite_prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "core/log.h"
#include "engine/storage/store_file.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using storage::IsDamageCode;
using storage::Layout;
using storage::StoreFile;
using storage::StoreRows;
using Clock = std::chrono::steady_clock;
using Values = std::map<std::string, PrefValue>;

// How far an attempt to open the file for writing got.
enum class Opened { Ok, Damaged, NotWritable };

bool AnyExists(const std::string& base) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (fs::exists(base + suffix, ec) || ec) return true;
    }
    return false;
}

// "<path>.damaged-<unix seconds>", with a counter when that name (or a companion) is taken.
std::string FreeDamagedName(const std::string& path) {
    std::string base =
        path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int counter = 1; AnyExists(target); ++counter)
        target = base + "-" + std::to_string(counter);
    return target;
}

void RemoveWithCompanions(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

// The journal files belong to the file at `path`; left behind they would be applied to the
// store that takes its place.
bool MoveCompanions(const std::string& path, const std::string& target, std::string& error) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code ec;
        if (!fs::exists(path + suffix, ec)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            error = "could not move " + path + suffix + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Puts the damaged file and its companions under a name no file has yet and, when `rebuilt`
// names a finished store, that store in its place. A regular file is first linked to its new
// name, so that the rename of `rebuilt` replaces it in one step and no moment leaves `path`
// without the player's data. Returns the new path of the damaged file, or an empty string with
// `error` set.
[[nodiscard]] std::string MoveAside(const std::string& path, const std::string& rebuilt,
                                    std::string& error) {
    const std::string target = FreeDamagedName(path);
    std::error_code ec;
    bool linked = !rebuilt.empty() && fs::is_regular_file(fs::symlink_status(path, ec)) &&
                  link(path.c_str(), target.c_str()) == 0;
    if (!linked) {
        fs::rename(path, target, ec);
        if (ec) {
            error = ec.message();
            return {};
        }
    }
    if (!MoveCompanions(path, target, error)) return {};
    if (!rebuilt.empty()) {
        fs::rename(rebuilt, path, ec);
        if (ec) {
            error = "could not put the rebuilt store in place: " + ec.message();
            return {};
        }
    }
    return target;
}

// Local time of a file's last change, "2026-12-24 09:10"; empty when it has none.
std::string ModifiedText(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    std::tm local{};
    if (!localtime_r(&info.st_mtim.tv_sec, &local)) return {};
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? text : "";
}

// Seconds since the file last changed; nullopt when it does not exist.
std::optional<double> AgeOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return std::difftime(std::time(nullptr), info.st_mtim.tv_sec);
}

// The rows of a file that still pass their checksums, read without writing to it. A file that
// cannot be read, has no checksums or breaks off part way gives what could be read.
Values VerifiedRows(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    StoreFile file;
    if (file.OpenReadOnly(path) != SQLITE_OK) return {};
    StoreRows rows;
    (void)file.ReadRows(true, rows);  // an error part way keeps the rows before it
    return std::move(rows.values);
}

// A key as a log line can show it: printable ASCII, cut short.
std::string Printable(const std::string& key) {
    std::string text;
    for (unsigned char c : key.substr(0, 40)) text += c >= 0x20 && c < 0x7f ? char(c) : '?';
    return "\"" + text + (key.size() > 40 ? "...\"" : "\"");
}

// `later` applied on top of `into`.
void Merge(PrefChanges& into, const PrefChanges& later) {
    if (later.clearAll) {
        into = later;
        return;
    }
    for (const auto& [key, value] : later.set) into.set[key] = value;
}

constexpr const char* kCannotSaveNotice =
    "Your progress cannot be saved right now. The game keeps trying.";

class SqlitePrefs final : public PrefsBackend {
public:
    SqlitePrefs(std::string path, const SqlitePrefsOptions& options)
        : path_(std::move(path)), copyPath_(path_ + ".lastgood"), options_(options) {}
    // An orderly close: what was committed since the open becomes the good copy.
    ~SqlitePrefs() override {
        if (writable_ && committed_) WriteCopyIfDue();
    }

    void Open() {
        std::string problem;
        switch (OpenForWriting(problem, false)) {
            case Opened::Ok:
                if (!repaired_) WriteCopyIfDue();
                return;
            case Opened::Damaged:
                RecoverFromDamage(problem);
                return;
            case Opened::NotWritable:
                OpenForReading(problem);
                return;
        }
    }

    bool LoadAll(Values& out, std::string&) override {
        out = std::move(values_);
        values_.clear();
        return true;
    }

    bool Commit(const PrefChanges& changes, std::string& error) override {
        const auto now = Clock::now();
        // A disk that refused the last commit is not asked again every frame.
        if (lastFailure_ && now - *lastFailure_ < options_.retryInterval) {
            error = failure_;
            return false;
        }
        if (!writable_) {
            std::string problem;
            if (!retryAllowed_ || OpenForWriting(problem, true) != Opened::Ok) {
                file_.Close();
                if (retryAllowed_) failure_ = path_ + " cannot be written (" + problem + ")";
                lastFailure_ = now;
                error = failure_;
                return false;
            }
            values_.clear();
        }
        const PrefChanges* all = &changes;
        PrefChanges merged;
        if (!unsaved_.Empty()) {
            merged = unsaved_;
            Merge(merged, changes);
            all = &merged;
        }
        if (file_.Commit(*all) != SQLITE_OK) {
            failure_ = file_.Error();
            lastFailure_ = now;
            error = failure_;
            if (!saveNoticeGiven_) notice_ = kCannotSaveNotice;
            saveNoticeGiven_ = true;
            return false;
        }
        unsaved_ = PrefChanges{};
        lastFailure_.reset();
        committed_ = true;
        return true;
    }

    std::string TakeNotice() override { return std::exchange(notice_, std::string()); }

private:
    // Opens the file for writing, checks it and reads every row into values_, repairing rows
    // that fail their checksum. `problem` says why it is Damaged or NotWritable. `retry` is a
    // later attempt of a store opened read-only: whatever it finds was reported already.
    Opened OpenForWriting(std::string& problem, bool retry) {
        file_.Close();
        std::error_code ec;
        fs::file_status status = fs::status(path_, ec);
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            problem = fs::is_directory(status) ? "a folder is where the file should be"
                                               : "something other than a file is in its place";
            return Opened::Damaged;
        }
        const bool existed = fs::exists(status);
        auto failed = [&](int rc) {
            problem = file_.Error();
            file_.Close();
            return IsDamageCode(rc) ? Opened::Damaged : Opened::NotWritable;
        };
        int rc = file_.OpenWritable(path_);
        if (rc != SQLITE_OK) return failed(rc);
        Layout layout = Layout::NotOurs;
        rc = file_.Inspect(layout, problem);
        if (rc != SQLITE_OK) return failed(rc);
        // A file cut to nothing reads as a new store; with a good copy beside it, it is damage.
        if (layout == Layout::Empty && existed && !retry && !VerifiedRows(copyPath_).empty()) {
            problem = "the file holds no settings";
            layout = Layout::NotOurs;
        }
        if (layout == Layout::NotOurs) {
            file_.Close();
            return Opened::Damaged;
        }
        StoreRows rows;
        if (layout != Layout::Empty) rc = file_.ReadRows(layout == Layout::Ours, rows);
        if (rc != SQLITE_OK) return failed(rc);

        std::string keptAt;
        if (!rows.badRowids.empty()) {
            // The file as it was stays next to it before its rows are repaired.
            keptAt = FreeDamagedName(path_);
            rc = file_.WriteCopy(keptAt, false);
            if (rc != SQLITE_OK) return failed(rc);
        }
        rc = file_.Prepare(layout, rows.values);
        if (rc != SQLITE_OK) return failed(rc);
        if (!rows.badRowids.empty()) {
            PrefChanges restored = RepairRows(rows, keptAt, retry);
            rc = file_.Commit(restored, rows.badRowids);
            if (rc != SQLITE_OK) return failed(rc);
        }
        values_ = std::move(rows.values);
        writable_ = true;
        return Opened::Ok;
    }

    // Takes the bad rows' keys from the good copy where it has them; the rest read as missing.
    // Returns the restored values. One warning line and a notice, unless `quiet`.
    PrefChanges RepairRows(StoreRows& rows, const std::string& keptAt, bool quiet) {
        const Values copy = VerifiedRows(copyPath_);
        PrefChanges restored;
        std::string keys;
        for (size_t i = 0; i < rows.badKeys.size(); ++i) {
            const std::string& key = rows.badKeys[i];
            if (i < 10) keys += (i ? ", " : "") + Printable(key);
            auto it = copy.find(key);
            if (it == copy.end() || rows.values.count(key) || restored.set.count(key)) continue;
            restored.set[key] = it->second;
            rows.values[key] = it->second;
        }
        // A row whose key the copy does not know may be one whose key was hit: then the key
        // it had is missing, and the copy's value is the best there is.
        bool unknownKey = std::any_of(rows.badKeys.begin(), rows.badKeys.end(),
                                      [&](const std::string& key) { return !copy.count(key); });
        for (const auto& [key, value] : copy) {
            if (!unknownKey || rows.values.count(key)) continue;
            restored.set[key] = value;
            rows.values[key] = value;
        }
        repaired_ = true;
        if (quiet) return restored;
        size_t bad = rows.badKeys.size();
        size_t fromCopy = restored.set.size();
        auto reset = std::count_if(rows.badKeys.begin(), rows.badKeys.end(),
                                   [&](const std::string& key) { return !rows.values.count(key); });
        if (bad > 10) keys += ", ...";
        std::string line = std::to_string(bad) + " setting(s) in " + path_ +
                           " failed their check (" + keys + "): ";
        if (fromCopy > 0)
            line += std::to_string(fromCopy) + " restored from the copy of " +
                    ModifiedText(copyPath_) + ", ";
        line += std::to_string(reset) + " reset to their defaults";
        if (!keptAt.empty()) line += "; the file as it was is kept at " + keptAt;
        Log::Warning(line + ".");
        notice_ = fromCopy > 0 ? "Part of your saved game was damaged and has been restored from "
                                 "the copy of " +
                                     ModifiedText(copyPath_) + "."
                               : "Part of your saved game was damaged; some settings are back "
                                 "to their defaults.";
        return restored;
    }

    // The file is not a store of ours: it goes aside, and the store is rebuilt from the good
    // copy and whatever rows of the damaged file still pass their checksums.
    void RecoverFromDamage(const std::string& problem) {
        file_.Close();
        const Values copy = VerifiedRows(copyPath_);
        const Values salvaged = VerifiedRows(path_);
        Values merged = copy;
        size_t newer = 0;
        for (const auto& [key, value] : salvaged) {
            auto it = merged.find(key);
            if (it == merged.end() || !SameValue(it->second, value)) ++newer;
            merged[key] = value;
        }
        PrefChanges rebuild;
        for (const auto& [key, value] : merged) rebuild.set[key] = value;

        // Built beside the damaged file first; only a finished store takes its place.
        const std::string rebuilt = path_ + ".rebuilt";
        bool built = false;
        RemoveWithCompanions(rebuilt);
        {
            StoreFile store;
            built = store.OpenWritable(rebuilt) == SQLITE_OK &&
                    store.Prepare(Layout::Empty, {}) == SQLITE_OK &&
                    store.Commit(rebuild) == SQLITE_OK;
        }
        if (!built) RemoveWithCompanions(rebuilt);
        std::string moveError;
        const std::string moved = MoveAside(path_, built ? rebuilt : "", moveError);
        if (moved.empty()) {
            RemoveWithCompanions(rebuilt);
            OpenForReading(problem + "; it could not be moved aside: " + moveError);
            return;
        }

        const std::string copyTime = ModifiedText(copyPath_);
        std::string line =
            "Saved data at " + path_ + " was damaged (" + problem + "); it was moved to " + moved;
        if (!copy.empty()) {
            line += " and restored from the copy of " + copyTime;
            if (newer > 0)
                line +=
                    ", with " + std::to_string(newer) + " newer setting(s) from the damaged file";
            notice_ = "Your saved game was damaged and has been restored from the copy of " +
                      copyTime + ".";
        } else if (!merged.empty()) {
            line += "; with no good copy, the game goes on with the " +
                    std::to_string(merged.size()) + " setting(s) that could still be read";
            notice_ = "Your saved game was damaged; what could still be read has been kept.";
        } else {
            line += " and, with no good copy, the game starts with empty settings";
            notice_ =
                "Your saved game was damaged and no copy of it was found; the game starts "
                "over.";
        }
        Log::Warning(line + ".");

        // Without room for the rebuilt store, every commit writes it first until one succeeds.
        if (!built) unsaved_ = std::move(rebuild);
        std::string openProblem;
        if (OpenForWriting(openProblem, true) != Opened::Ok) {
            Log::Error("No new store could be made at " + path_ + " (" + openProblem +
                       "); saving is retried later.");
            writable_ = false;
            retryAllowed_ = true;
            failure_ = path_ + " cannot be written (" + openProblem + ")";
            lastFailure_ = Clock::now();
        } else if (!unsaved_.Empty() && file_.Commit(unsaved_) == SQLITE_OK) {
            unsaved_ = PrefChanges{};
        }
        values_ = std::move(merged);
        repaired_ = true;
    }

    // The file cannot be opened for writing: read what it holds without writing anything.
    void OpenForReading(const std::string& reason) {
        file_.Close();
        writable_ = false;
        lastFailure_ = Clock::now();
        failure_ = path_ + " cannot be written (" + reason + ")";
        notice_ = kCannotSaveNotice;
        saveNoticeGiven_ = true;
        std::error_code ec;
        if (!fs::exists(path_, ec)) {
            retryAllowed_ = true;
            Log::Error("No store can be made at " + path_ + " (" + reason +
                       "); settings are kept in memory and saving is retried later.");
            return;
        }
        Layout layout = Layout::NotOurs;
        std::string problem;
        StoreRows rows;
        int rc = file_.OpenReadOnly(path_);
        if (rc == SQLITE_OK) rc = file_.Inspect(layout, problem);
        if (rc == SQLITE_OK && layout != Layout::NotOurs && layout != Layout::Empty)
            rc = file_.ReadRows(layout == Layout::Ours, rows);
        if (rc == SQLITE_OK && layout != Layout::NotOurs) {
            if (!rows.badRowids.empty()) RepairRows(rows, "", false);
            values_ = std::move(rows.values);
            // The values shown are the file's own, so a later commit can go on from them.
            retryAllowed_ = true;
            Log::Warning("Saved data at " + path_ + " cannot be written (" + reason +
                         "); it is opened read-only and saving is retried later.");
            file_.Close();
            return;
        }
        if (problem.empty()) problem = file_.Error();
        file_.Close();
        // Neither readable nor writable: go on from the good copy and whatever rows still pass
        // their checksums. Nothing is saved in this run, since a commit would go on from values
        // that are not the file's.
        values_ = VerifiedRows(copyPath_);
        for (auto& [key, value] : VerifiedRows(path_)) values_[key] = std::move(value);
        retryAllowed_ = false;
        Log::Error("Saved data at " + path_ + " can neither be written (" + reason +
                   ") nor read (" + problem + "); the game goes on from the copy of " +
                   (ModifiedText(copyPath_).empty() ? "nothing" : ModifiedText(copyPath_)) +
                   " and saves nothing until it starts again.");
    }

    void WriteCopyIfDue() {
        int64_t rows = 0;
        if (file_.CountRows(rows) != SQLITE_OK || rows == 0) return;
        std::optional<double> age = AgeOf(copyPath_);
        // A copy dated in the future (the clock was set back) counts as old.
        if (age && *age >= 0 && *age < static_cast<double>(options_.copyInterval.count())) return;
        if (file_.WriteCopy(copyPath_, true) != SQLITE_OK) {
            Log::Warning("Could not write the copy of saved data " + copyPath_ + ": " +
                         file_.Error() + ".");
        }
    }

    const std::string path_;
    const std::string copyPath_;
    const SqlitePrefsOptions options_;
    StoreFile file_;
    Values values_;        // read at open, handed to Prefs by LoadAll
    PrefChanges unsaved_;  // a rebuilt store that is not written yet
    bool writable_ = false;
    bool retryAllowed_ = false;  // a read-only store may try to become writable
    bool committed_ = false;
    bool repaired_ = false;  // damage was mended at this open; the copy that did it stays
    bool saveNoticeGiven_ = false;
    std::optional<Clock::time_point> lastFailure_;
    std::string failure_;
    std::string notice_;
};

}  // namespace

std::unique_ptr<PrefsBackend> OpenSqlitePrefs(const std::string& path,
                                              const SqlitePrefsOptions& options) {
    assert(!path.empty());
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) {
            Log::Error("Could not create the folder " + parent.string() +
                       " for settings: " + ec.message() + "; settings are kept in memory only.");
            return nullptr;
        }
    }
    auto store = std::make_unique<SqlitePrefs>(path, options);
    store->Open();
    return store;
}

std::string XdgFolder(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
        home = env;
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    } else {
        home = ".";
    }
    return home + "/" + fallback;
}

std::string DefaultPrefsPath() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/furrow/prefs.sqlite";
}

}  // namespace furrow
