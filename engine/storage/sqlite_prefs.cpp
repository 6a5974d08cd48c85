#include "engine/storage/sqlite_prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "core/log.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;

// Stored in the `type` column.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";

// The file holds something, but not a store we can read: move it aside rather than fail.
bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// How far opening got. Damaged means the file must be moved aside; Failed means nothing can be
// done at this path (no permission, disk error, locked by someone else).
enum class OpenResult { Ok, Damaged, Failed };

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Finalize(); }

    void Finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    int Prepare(sqlite3* db, const char* sql) {
        Finalize();
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    sqlite3_stmt* Get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Reads one row of `SELECT key, type, value`. Returns false for a row whose type and value do
// not fit together.
bool ReadRow(sqlite3_stmt* stmt, std::string& key, PrefValue& value) {
    const unsigned char* keyText = sqlite3_column_text(stmt, 0);
    if (!keyText) return false;
    key.assign(reinterpret_cast<const char*>(keyText), sqlite3_column_bytes(stmt, 0));
    int storage = sqlite3_column_type(stmt, 2);
    switch (sqlite3_column_int64(stmt, 1)) {
        case kTypeInt: {
            if (storage != SQLITE_INTEGER) return false;
            sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                return false;
            value = static_cast<int32_t>(v);
            return true;
        }
        case kTypeFloat:
            // SQLite cannot hold NaN and stores NULL for it; we write NULL only for NaN.
            if (storage == SQLITE_NULL) {
                value = std::numeric_limits<float>::quiet_NaN();
                return true;
            }
            if (storage != SQLITE_FLOAT) return false;
            value = static_cast<float>(sqlite3_column_double(stmt, 2));
            return true;
        case kTypeString: {
            if (storage != SQLITE_TEXT) return false;
            const unsigned char* text = sqlite3_column_text(stmt, 2);
            value = std::string(text ? reinterpret_cast<const char*>(text) : "",
                                sqlite3_column_bytes(stmt, 2));
            return true;
        }
        default:
            return false;
    }
}

class SqlitePrefs final : public PrefsBackend {
public:
    explicit SqlitePrefs(std::string path) : path_(std::move(path)) {}
    ~SqlitePrefs() override { Close(); }

    // Opens the file and checks that it is a readable store, creating the table when the file
    // is new. `error` is set for Damaged and Failed.
    OpenResult Open(std::string& error) {
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        if (rc != SQLITE_OK) return Fail(rc, error);
        sqlite3_extended_result_codes(db_, 1);
        // Closing the last connection normally checkpoints and removes the -wal and -shm files,
        // even ones that do not belong to a readable store. Until the file has passed the checks
        // below nothing may be removed: a damaged file is moved aside with its companions.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Another instance of the game may hold the write lock for a moment.
        sqlite3_busy_timeout(db_, 2000);

        std::string check;
        rc = QuickCheck(check);
        if (rc != SQLITE_OK) return Fail(rc, error);
        if (check != "ok") {
            error = "integrity check failed: " + check;
            return OpenResult::Damaged;
        }

        bool hasTable = false;
        rc = CheckLayout(hasTable, error);
        if (rc != SQLITE_OK) return Fail(rc, error);
        if (!error.empty()) return OpenResult::Damaged;

        if (hasTable) {
            // Reading every row finds damage in pages the quick check does not look at.
            std::map<std::string, PrefValue> rows;
            int skipped = 0;
            rc = ReadAll(rows, skipped);
            if (rc != SQLITE_OK) return Fail(rc, error);
        }

        rc = Exec("PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = Exec("PRAGMA synchronous=FULL");
        if (rc == SQLITE_OK && !hasTable) rc = Exec(kCreateTable);
        if (rc == SQLITE_OK) rc = PrepareStatements();
        if (rc != SQLITE_OK) return Fail(rc, error);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return OpenResult::Ok;
    }

    void Close() {
        for (Statement* stmt :
             {&select_, &upsert_, &erase_, &eraseAll_, &begin_, &commit_, &rollback_})
            stmt->Finalize();
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    bool LoadAll(std::map<std::string, PrefValue>& out, std::string& error) override {
        out.clear();
        int skipped = 0;
        int rc = ReadAll(out, skipped);
        if (rc != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            out.clear();
            return false;
        }
        if (skipped > 0) {
            Log::Warning("Ignored " + std::to_string(skipped) + " unreadable setting(s) in " +
                         path_ + ".");
        }
        return true;
    }

    bool Commit(const PrefChanges& changes, std::string& error) override {
        if (changes.Empty()) return true;
        int rc = Step(begin_.Get());
        if (rc != SQLITE_DONE) return Abort(error);
        if (changes.clearAll && Step(eraseAll_.Get()) != SQLITE_DONE) return Abort(error);
        for (const auto& [key, value] : changes.set) {
            if (!value) {
                sqlite3_stmt* stmt = erase_.Get();
                sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                if (Step(stmt) != SQLITE_DONE) return Abort(error);
                continue;
            }
            sqlite3_stmt* stmt = upsert_.Get();
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (const int32_t* i = std::get_if<int32_t>(&*value)) {
                sqlite3_bind_int(stmt, 2, kTypeInt);
                sqlite3_bind_int(stmt, 3, *i);
            } else if (const float* f = std::get_if<float>(&*value)) {
                sqlite3_bind_int(stmt, 2, kTypeFloat);
                if (std::isnan(*f)) {
                    sqlite3_bind_null(stmt, 3);
                } else {
                    sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
                }
            } else {
                const std::string& s = std::get<std::string>(*value);
                sqlite3_bind_int(stmt, 2, kTypeString);
                sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
            if (Step(stmt) != SQLITE_DONE) return Abort(error);
        }
        if (Step(commit_.Get()) != SQLITE_DONE) return Abort(error);
        return true;
    }

private:
    OpenResult Fail(int rc, std::string& error) {
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }

    int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // Runs a statement to its end and leaves it reset with bindings cleared (so no pointer into
    // a caller's string outlives the call).
    int Step(sqlite3_stmt* stmt) {
        int rc;
        do {
            rc = sqlite3_step(stmt);
        } while (rc == SQLITE_ROW);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    }

    bool Abort(std::string& error) {
        error = sqlite3_errmsg(db_);
        // Some errors (a full disk) already roll the transaction back.
        if (!sqlite3_get_autocommit(db_)) Step(rollback_.Get());
        return false;
    }

    int QuickCheck(std::string& result) {
        Statement stmt;
        int rc = stmt.Prepare(db_, "PRAGMA quick_check(1)");
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(stmt.Get());
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt.Get(), 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
            return SQLITE_OK;
        }
        return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    }

    // Sets `hasTable` when our table exists; sets `error` when the file holds some other layout.
    int CheckLayout(bool& hasTable, std::string& error) {
        hasTable = false;
        bool otherTables = false;
        {
            Statement stmt;
            int rc = stmt.Prepare(db_,
                                  "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT "
                                  "LIKE 'sqlite\\_%' ESCAPE '\\'");
            if (rc != SQLITE_OK) return rc;
            while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
                const unsigned char* name = sqlite3_column_text(stmt.Get(), 0);
                if (name && std::string(reinterpret_cast<const char*>(name)) == "prefs") {
                    hasTable = true;
                } else {
                    otherTables = true;
                }
            }
            if (rc != SQLITE_DONE) return rc;
        }
        if (!hasTable) {
            if (otherTables) error = "the file holds other tables";
            return SQLITE_OK;
        }
        Statement stmt;
        int rc = stmt.Prepare(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
        if (rc != SQLITE_OK) return rc;
        const char* expected[] = {"key", "type", "value"};
        int column = 0;
        while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(stmt.Get(), 0);
            bool isKey = sqlite3_column_int(stmt.Get(), 1) == 1;
            if (column >= 3 || !name ||
                std::string(reinterpret_cast<const char*>(name)) != expected[column] ||
                isKey != (column == 0)) {
                error = "the prefs table has other columns";
                return SQLITE_OK;
            }
            ++column;
        }
        if (rc != SQLITE_DONE) return rc;
        if (column != 3) error = "the prefs table has other columns";
        return SQLITE_OK;
    }

    int ReadAll(std::map<std::string, PrefValue>& out, int& skipped) {
        Statement local;
        sqlite3_stmt* stmt = select_.Get();
        if (!stmt) {
            int rc = local.Prepare(db_, "SELECT key, type, value FROM prefs");
            if (rc != SQLITE_OK) return rc;
            stmt = local.Get();
        }
        int rc;
        std::string key;
        PrefValue value;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (ReadRow(stmt, key, value)) {
                out[key] = std::move(value);
            } else {
                ++skipped;
            }
        }
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    int PrepareStatements() {
        struct Entry {
            Statement* stmt;
            const char* sql;
        };
        const Entry entries[] = {
            {&select_, "SELECT key, type, value FROM prefs"},
            {&upsert_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"},
            {&erase_, "DELETE FROM prefs WHERE key = ?1"},
            {&eraseAll_, "DELETE FROM prefs"},
            {&begin_, "BEGIN IMMEDIATE"},
            {&commit_, "COMMIT"},
            {&rollback_, "ROLLBACK"},
        };
        for (const Entry& entry : entries) {
            int rc = entry.stmt->Prepare(db_, entry.sql);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    Statement select_, upsert_, erase_, eraseAll_, begin_, commit_, rollback_;
};

bool AnyExists(const std::string& base) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (fs::exists(base + suffix, ec) || ec) return true;
    }
    return false;
}

// Moves the file and its companions to a name no file has yet. Returns the new path of the file,
// or an empty string with `error` set.
std::string MoveAside(const std::string& path, std::string& error) {
    std::string base =
        path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int counter = 1; AnyExists(target); ++counter)
        target = base + "-" + std::to_string(counter);

    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    // The journal files belong to the moved file; left behind they would be applied to the new
    // store.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code existsError;
        if (!fs::exists(path + suffix, existsError)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            error = "could not move " + path + suffix + ": " + ec.message();
            return {};
        }
    }
    return target;
}

}  // namespace

std::unique_ptr<PrefsBackend> OpenSqlitePrefs(const std::string& path) {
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

    auto store = std::make_unique<SqlitePrefs>(path);
    std::string error;
    OpenResult result = store->Open(error);
    if (result == OpenResult::Ok) return store;
    store->Close();
    if (result == OpenResult::Failed) {
        Log::Error("Could not open settings at " + path + ": " + error +
                   "; settings are kept in memory only.");
        return nullptr;
    }

    std::string moveError;
    std::string moved = MoveAside(path, moveError);
    if (moved.empty()) {
        Log::Error("Saved data at " + path + " is damaged (" + error +
                   ") and could not be moved aside: " + moveError +
                   "; settings are kept in memory only.");
        return nullptr;
    }
    store = std::make_unique<SqlitePrefs>(path);
    std::string freshError;
    if (store->Open(freshError) != OpenResult::Ok) {
        Log::Error("Saved data at " + path + " was damaged and moved to " + moved +
                   ", but no new store could be created: " + freshError +
                   "; settings are kept in memory only.");
        return nullptr;
    }
    Log::Warning("Saved data at " + path + " was damaged (" + error + "); it was moved to " +
                 moved + " and the game starts with empty settings.");
    return store;
}

std::string DefaultPrefsPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/furrow/prefs.sqlite";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
        home = env;
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    } else {
        home = ".";
    }
    return home + "/.local/share/furrow/prefs.sqlite";
}

}  // namespace furrow
