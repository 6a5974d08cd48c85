// StoreFile: one SQLite connection to a settings file, used by SqlitePrefs only.
//
// It opens a file for writing or for reading only, checks that the file holds our table and
// nothing else, reads rows against their checksums, commits changes in one transaction and
// writes a verified copy of the file with the online backup API. Every call returns an SQLite
// result code; Error() has the message of the last failure.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace furrow::storage {

// What a file holds, as far as the store is concerned.
enum class Layout {
    Empty,                 // no table yet: a new store
    Ours,                  // our table, every row with its checksum
    OursWithoutChecksums,  // our table as stores written before checksums have it
    NotOurs,               // anything else: other tables, a view or trigger, other columns
};

struct StoreRows {
    std::map<std::string, PrefValue> values;  // rows that read back exactly as written
    std::vector<int64_t> badRowids;           // rows whose checksum, type or value do not fit
    std::vector<std::string> badKeys;         // their keys as far as they read as text
};

class StoreFile {
public:
    StoreFile() = default;
    ~StoreFile() { Close(); }
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    // Opens `path` for reading and writing, creating the file. SQLITE_READONLY when the file
    // or its folder only allows reading. Until Prepare() succeeds, closing leaves the -wal and
    // -shm companions as they are, so a damaged file can be moved aside with them.
    [[nodiscard]] int OpenWritable(const std::string& path);
    // Opens `path` without ever writing it. Uses the shared-memory index when it exists or can
    // be made; otherwise, when there is no write-ahead log to read, the file alone.
    [[nodiscard]] int OpenReadOnly(const std::string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // Integrity check, then the layout. SQLITE_CORRUPT with `problem` set when the check fails;
    // for Layout::NotOurs `problem` says what is foreign.
    [[nodiscard]] int Inspect(Layout& layout, std::string& problem);
    // Every row; `withChecksums` is false for Layout::OursWithoutChecksums. On an error part
    // way through, `rows` keeps what was read before it.
    [[nodiscard]] int ReadRows(bool withChecksums, StoreRows& rows);

    // Writable connection only: WAL with synchronous=FULL, the table created (Layout::Empty)
    // or given its checksum column with every row in `values` rewritten
    // (Layout::OursWithoutChecksums), and the statements prepared.
    [[nodiscard]] int Prepare(Layout layout, const std::map<std::string, PrefValue>& values);
    // One transaction: the rows `dropRowids` deleted, then `changes` applied.
    [[nodiscard]] int Commit(const PrefChanges& changes,
                             const std::vector<int64_t>& dropRowids = {});

    // Writes this file's contents to `target` through "<target>.tmp" with the backup API and
    // renames it into place, leaving a single self-contained file (no WAL). With `verify` the
    // copy must first read back as a store of ours with every row intact and as many rows as
    // this file. An existing `target` is replaced only by a finished copy.
    [[nodiscard]] int WriteCopy(const std::string& target, bool verify);
    // Rows in the table (0 when there is no table).
    [[nodiscard]] int CountRows(int64_t& count);

    const std::string& Error() const { return error_; }

private:
    int Fail(int rc);
    [[nodiscard]] int Exec(const char* sql);
    [[nodiscard]] int Step(sqlite3_stmt* stmt);
    int Abort(int rc);
    // The statements of Commit, inside a transaction the caller holds.
    int Apply(const PrefChanges& changes, const std::vector<int64_t>& dropRowids);
    void FinalizeStatements();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    sqlite3_stmt* eraseRowid_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;  // prepared once: a flush parses no SQL
    sqlite3_stmt* commit_ = nullptr;
    std::string error_;
};

// True for the SQLite codes that mean the file is not a readable store (as opposed to one that
// cannot be opened or written here).
bool IsDamageCode(int rc);

}  // namespace furrow::storage
