/*
 * Keeps settings in a one-table SQLite file and tells intact rows from damaged ones. The order for
 * writing is OpenWritable, Inspect, ReadRows, Prepare, then Commit as often as needed: Prepare
 * takes the layout Inspect found and the values ReadRows returned, and makes the statements Commit
 * runs. Values pass through a Cell in both directions, so the checksum computed on writing and the
 * one computed on reading cover the same data. Failures come back as SQLite result codes, with the
 * message kept in error_.
 */
#include "engine/storage/store_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace furrow::storage {
namespace {

namespace fs = std::filesystem;

// Stored in the `type` column.
constexpr int64_t kTypeInt = 0;
// The codes are part of the file format and go into each row's checksum, so renumbering them would
// make existing rows read as damaged.
constexpr int64_t kTypeFloat = 1;
constexpr int64_t kTypeString = 2;

// Inspect compares this text with the one SQLite keeps in sqlite_schema, so even a change of
// spacing would turn existing stores into Layout::NotOurs.
constexpr const char* kTableSql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value, checksum "
    "INTEGER)";
// What stores written before checksums hold; ALTER TABLE ... ADD COLUMN turns it into kTableSql.
constexpr const char* kOldTableSql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";

// A stored value as SQLite holds it: the checksum covers exactly these bits, so a flip anywhere
// in the key, the type or the value shows.
struct Cell {
    // An SQLite storage class; it decides which one of the members below counts, and SQLITE_NULL
    // uses none of them.
    int storage = SQLITE_NULL;
    int64_t integer = 0;
    double real = 0;
    // Borrowed, not owned: it points into the PrefValue given to CellOf or into the current row of
    // a statement, and must not outlive either.
    std::string_view text;
};

// FNV-1a: every step is a bijection of the state for a given byte, so two rows that differ in
// a single byte never share a checksum.
class Fnv1a {
public:
    // The product wraps modulo 2^64, and the multiplier is odd and therefore invertible, which is
    // what keeps each step a bijection.
    void Bytes(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
    }
    void Number(uint64_t value) { Bytes(&value, sizeof value); }
    int64_t Value() const { return static_cast<int64_t>(hash_); }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

// The order and width of the hashed fields are part of the file format. The lengths of the key and
// the text go in ahead of their bytes, so where a field ends is covered too. A NULL adds its
// storage class and nothing more.
int64_t RowChecksum(std::string_view key, int64_t type, const Cell& cell) {
    Fnv1a hash;
    hash.Number(static_cast<uint64_t>(type));
    hash.Number(key.size());
    hash.Bytes(key.data(), key.size());
    hash.Number(static_cast<uint64_t>(cell.storage));
    switch (cell.storage) {
        case SQLITE_INTEGER:
            hash.Number(static_cast<uint64_t>(cell.integer));
            break;
        case SQLITE_FLOAT: {
            // The raw bits are hashed rather than a printed or rounded form, so even a flip in the
            // lowest bit of the fraction changes the checksum.
            uint64_t bits;
            std::memcpy(&bits, &cell.real, sizeof bits);
            hash.Number(bits);
            break;
        }
        case SQLITE_TEXT:
            hash.Number(cell.text.size());
            hash.Bytes(cell.text.data(), cell.text.size());
            break;
        default:
            break;
    }
    return hash.Value();
}

// The cell a value is written as, and its type code.
Cell CellOf(const PrefValue& value, int64_t& type) {
    Cell cell;
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
        type = kTypeInt;
        cell.storage = SQLITE_INTEGER;
        cell.integer = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
        type = kTypeFloat;
        // SQLite cannot hold NaN and stores NULL for it; we write NULL only for NaN.
        if (!std::isnan(*f)) {
            cell.storage = SQLITE_FLOAT;
            // Widening a float to double is exact, so the cast back in ValueOf returns the same
            // float.
            cell.real = static_cast<double>(*f);
        }
    } else {
        type = kTypeString;
        cell.storage = SQLITE_TEXT;
        // A view into `value`, not a copy, so the caller's value has to live as long as the cell.
        cell.text = std::get<std::string>(value);
    }
    return cell;
}

// Valid only until the statement is stepped, reset or finalized. The storage class is read first,
// because asking for a column in another type may convert it. A blob keeps just its storage class,
// which ValueOf then refuses.
Cell ColumnCell(sqlite3_stmt* stmt, int column) {
    Cell cell;
    cell.storage = sqlite3_column_type(stmt, column);
    if (cell.storage == SQLITE_INTEGER) cell.integer = sqlite3_column_int64(stmt, column);
    if (cell.storage == SQLITE_FLOAT) cell.real = sqlite3_column_double(stmt, column);
    if (cell.storage == SQLITE_TEXT) {
        // The text is fetched before its length, so that sqlite3_column_bytes counts the UTF-8
        // form. Using the length keeps text with embedded zero bytes whole.
        const unsigned char* text = sqlite3_column_text(stmt, column);
        cell.text = std::string_view(text ? reinterpret_cast<const char*>(text) : "",
                                     static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
    }
    return cell;
}

// The value a row of (type, value) stands for; false when they do not fit together.
bool ValueOf(int64_t type, const Cell& cell, PrefValue& value) {
    switch (type) {
        case kTypeInt:
            // Out-of-range integers are refused rather than wrapped: 2147483648 is one past the
            // int32_t maximum and makes the row a bad one.
            if (cell.storage != SQLITE_INTEGER ||
                cell.integer < std::numeric_limits<int32_t>::min() ||
                cell.integer > std::numeric_limits<int32_t>::max())
                return false;
            value = static_cast<int32_t>(cell.integer);
            return true;
        case kTypeFloat:
            // NULL is a value under this type code alone; for an integer or a string it means the
            // row does not fit.
            if (cell.storage == SQLITE_NULL) {
                value = std::numeric_limits<float>::quiet_NaN();
                return true;
            }
            if (cell.storage != SQLITE_FLOAT) return false;
            value = static_cast<float>(cell.real);
            return true;
        case kTypeString:
            if (cell.storage != SQLITE_TEXT) return false;
            value = std::string(cell.text);
            return true;
        default:
            return false;
    }
}

// NULL gives an empty string. SQLite converts a number to text in place, so a caller that needs
// the column's real type has to ask for it first, as ReadRows does.
std::string Text(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

// A statement that finalizes itself.
class Statement {
public:
    // A failed prepare shows in Code() and leaves the statement null, so callers check Code()
    // before they step. Finalizing null does nothing.
    explicit Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int Code() const { return rc_; }
    sqlite3_stmt* Get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

// "file:" URI of a path, with the characters URIs give a meaning escaped.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    // Unsigned, so that bytes from 0x80 up index `digits` correctly. "a?b" becomes "file:a%3Fb":
    // '?' is 0x3F, giving the digits 3 and F.
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            const char* digits = "0123456789ABCDEF";
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

// A missing log and an empty one both count as no content.
bool HasWalContent(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

// A rename changes the folder, not the file, so the folder itself must be synced for the new name
// to survive a power loss. This is best effort: a folder that cannot be opened is passed over.
void SyncFolderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

// Extended codes keep the primary code in their low eight bits: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The message is that of the connection's latest call, so this has to run before another call
// replaces it. Without a connection the general text for `rc` is used.
int StoreFile::Fail(int rc) {
    error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return rc;
}

int StoreFile::Exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? rc : Fail(rc);
}

int StoreFile::OpenWritable(const std::string& path) {
    Close();
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a connection even when opening fails. It is kept so that Fail can
    // read its message, and Close() or the destructor frees it.
    if (rc != SQLITE_OK) return Fail(rc);
    sqlite3_extended_result_codes(db_, 1);
    // Closing the last connection normally checkpoints and removes the -wal and -shm files,
    // even ones that do not belong to a readable store.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Another instance of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(db_, 2000);
    // SQLite quietly falls back to reading when the file cannot be opened for writing.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        // Set by hand, because no SQLite call failed and there is no message to fetch. The
        // connection stays open until Close().
        error_ = "the file can only be read";
        return SQLITE_READONLY;
    }
    return SQLITE_OK;
}

int StoreFile::OpenReadOnly(const std::string& path) {
    Close();
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);
        // Opening alone does not read the file. This query does, so a bad header or an unusable
        // log shows here and not in a later call. Damage is returned at once, since the second way
        // of opening would meet the same bytes.
        rc = Exec("SELECT count(*) FROM sqlite_schema");
        if (rc == SQLITE_OK || IsDamageCode(rc)) return rc;
    }
    // A WAL file needs its shared-memory index, which a read-only folder or a full disk cannot
    // give. With no log to read, the main file alone is the whole store.
    int first = Fail(rc);
    Close();
    // The log may hold commits that the main file lacks, so reading the file alone could show old
    // values. The first error is reported instead.
    if (HasWalContent(path)) return first;
    // immutable=1 promises SQLite that the file does not change, so it takes no locks and needs no
    // -wal or -shm file. The parameters are only understood in a URI, hence FileUri.
    rc = sqlite3_open_v2((FileUri(path) + "?mode=ro&immutable=1").c_str(), &db_,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) return Fail(rc);
    sqlite3_extended_result_codes(db_, 1);
    return SQLITE_OK;
}

void StoreFile::FinalizeStatements() {
    // Each pointer is set back to null, so a second call, or a Close() before Prepare(), does
    // nothing.
    for (sqlite3_stmt** stmt : {&upsert_, &erase_, &eraseAll_, &eraseRowid_, &begin_, &commit_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
}

void StoreFile::Close() {
    // Statements go first: sqlite3_close_v2 would otherwise keep the connection, and the file,
    // open until the last of them is finalized.
    FinalizeStatements();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int StoreFile::Inspect(Layout& layout, std::string& problem) {
    problem.clear();
    {
        // The limit of 1 stops the check at its first finding. The enclosing block finalizes this
        // statement before the schema is read.
        Statement check(db_, "PRAGMA integrity_check(1)");
        if (check.Code() != SQLITE_OK) return Fail(check.Code());
        int rc = sqlite3_step(check.Get());
        // A check that ends without any row has not said "ok", so it counts as corruption.
        if (rc != SQLITE_ROW) return Fail(rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
        std::string result = Text(check.Get(), 0);
        if (result != "ok") {
            problem = "integrity check failed: " + result;
            error_ = problem;
            return SQLITE_CORRUPT;
        }
    }
    // Exactly our table and its key index. Anything else could change what a write does: a
    // trigger that drops it, a view in the table's place, a collation that merges keys.
    Statement schema(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    if (schema.Code() != SQLITE_OK) return Fail(schema.Code());
    bool table = false, old = false;
    int rc;
    while ((rc = sqlite3_step(schema.Get())) == SQLITE_ROW) {
        std::string type = Text(schema.Get(), 0), name = Text(schema.Get(), 1);
        std::string owner = Text(schema.Get(), 2), sql = Text(schema.Get(), 3);
        // The SQL has to match to the byte. The index accepted next is the one SQLite makes itself
        // for the primary key, recognised by its NULL sql.
        if (type == "table" && name == "prefs" && (sql == kTableSql || sql == kOldTableSql)) {
            table = true;
            old = sql == kOldTableSql;
        } else if (type == "index" && name == "sqlite_autoindex_prefs_1" && owner == "prefs" &&
                   sqlite3_column_type(schema.Get(), 3) == SQLITE_NULL) {
        } else if (type == "table" && name.rfind("sqlite_stat", 0) == 0) {
            // Statistics a user's ANALYZE leaves; they change no result.
        } else {
            // Foreign objects are collected rather than stopping at the first, so the message
            // names them all, separated by commas.
            problem += problem.empty() ? "" : ", ";
            problem += name == "prefs" && type == "table" ? "the prefs table has another layout"
                                                          : "it holds a " + type + " named " + name;
        }
    }
    if (rc != SQLITE_DONE) return Fail(rc);
    if (!problem.empty()) {
        layout = Layout::NotOurs;
    } else {
        // A file just created has no schema rows and ends up as Empty.
        layout = !table ? Layout::Empty : old ? Layout::OursWithoutChecksums : Layout::Ours;
    }
    return SQLITE_OK;
}

int StoreFile::ReadRows(bool withChecksums, StoreRows& rows) {
    Statement select(db_, withChecksums ? "SELECT rowid, key, type, value, checksum FROM prefs"
                                        : "SELECT rowid, key, type, value FROM prefs");
    if (select.Code() != SQLITE_OK) return Fail(select.Code());
    sqlite3_stmt* stmt = select.Get();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Column types are read ahead of Text(), which may convert the column.
        bool keyIsText = sqlite3_column_type(stmt, 1) == SQLITE_TEXT;
        std::string key = Text(stmt, 1);
        bool typeIsInteger = sqlite3_column_type(stmt, 2) == SQLITE_INTEGER;
        int64_t type = sqlite3_column_int64(stmt, 2);
        Cell cell = ColumnCell(stmt, 3);
        PrefValue value;
        bool good = keyIsText && typeIsInteger && ValueOf(type, cell, value);
        if (good && withChecksums) {
            // A NULL checksum fails like a wrong one. A flip that turns the integer 5 into 7 still
            // passes ValueOf and is caught here.
            good = sqlite3_column_type(stmt, 4) == SQLITE_INTEGER &&
                   sqlite3_column_int64(stmt, 4) == RowChecksum(key, type, cell);
        }
        if (good) {
            rows.values[key] = std::move(value);
        } else {
            // Bad rows are remembered by rowid, because the key itself may be the damaged part and
            // deleting by it could miss the row or hit another.
            rows.badRowids.push_back(sqlite3_column_int64(stmt, 0));
            rows.badKeys.push_back(key);
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : Fail(rc);
}

int StoreFile::Prepare(Layout layout, const std::map<std::string, PrefValue>& values) {
    int rc = Exec("PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = Exec("PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return rc;
    bool upgrade = layout == Layout::OursWithoutChecksums;
    if (upgrade) {
        rc = Exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) rc = Exec("ALTER TABLE prefs ADD COLUMN checksum INTEGER");
        if (rc != SQLITE_OK) return Abort(rc);
    } else if (layout == Layout::Empty) {
        rc = Exec(kTableSql);
        if (rc != SQLITE_OK) return rc;
    }
    struct Entry {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Entry entries[] = {
        {&upsert_,
         "INSERT OR REPLACE INTO prefs(key, type, value, checksum) VALUES(?1, ?2, ?3, ?4)"},
        {&erase_, "DELETE FROM prefs WHERE key = ?1"},
        {&eraseAll_, "DELETE FROM prefs"},
        {&eraseRowid_, "DELETE FROM prefs WHERE rowid = ?1"},
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
    };
    for (const Entry& entry : entries) {
        // Prepared only now because the upsert names the checksum column, which an older table
        // gains in the ALTER TABLE above. The persistent flag tells SQLite that the statements
        // will be kept for long.
        rc = sqlite3_prepare_v3(db_, entry.sql, -1, SQLITE_PREPARE_PERSISTENT, entry.stmt, nullptr);
        if (rc != SQLITE_OK) return upgrade ? Abort(Fail(rc)) : Fail(rc);
    }
    if (upgrade) {
        // The old rows keep their keys and values and gain their checksums, in the same
        // transaction as the new column: a column of missing checksums would read as damage.
        PrefChanges rewrite;
        // A row whose key is not in `values` keeps a NULL checksum and reads as bad from then on,
        // so `values` must hold everything worth keeping.
        for (const auto& [key, value] : values) rewrite.set[key] = value;
        // Apply rather than Commit, which would try to begin a second transaction inside this one.
        rc = Apply(rewrite, {});
        if (rc == SQLITE_OK) rc = Exec("COMMIT");
        if (rc != SQLITE_OK) return Abort(rc);
    }
    // The file is now known to be a working store, so closing may checkpoint the log and remove it
    // again. On the error returns above, the setting from OpenWritable stays.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return SQLITE_OK;
}

// Runs a statement to its end and leaves it reset with bindings cleared (so no pointer into a
// caller's string outlives the call).
int StoreFile::Step(sqlite3_stmt* stmt) {
    int rc;
    do {
        rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    // The reset keeps the failed step's error on the connection, so Fail below still finds its
    // message.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : Fail(rc);
}

// Ends a failed transaction and hands back the original code, so callers see the first failure and
// not the result of the rollback. If BEGIN itself failed, autocommit is still on and nothing is
// rolled back.
int StoreFile::Abort(int rc) {
    std::string error = error_;
    // Some errors (a full disk) already roll the transaction back.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    error_ = error;
    return rc;
}

// Needs a successful Prepare. BEGIN IMMEDIATE takes the write lock up front, so waiting for
// another writer happens before any row is touched. A failed COMMIT can leave the transaction
// open, which Abort then ends.
int StoreFile::Commit(const PrefChanges& changes, const std::vector<int64_t>& dropRowids) {
    int rc = Step(begin_);
    if (rc == SQLITE_OK) rc = Apply(changes, dropRowids);
    if (rc == SQLITE_OK) rc = Step(commit_);
    return rc == SQLITE_OK ? rc : Abort(rc);
}

int StoreFile::Apply(const PrefChanges& changes, const std::vector<int64_t>& dropRowids) {
    int rc = SQLITE_OK;
    // Rowids are dropped before anything is inserted, because new rows can reuse them: after
    // clearAll numbering starts at 1 again, and a later drop of rowid 1 would delete a fresh row.
    for (int64_t rowid : dropRowids) {
        sqlite3_bind_int64(eraseRowid_, 1, rowid);
        if ((rc = Step(eraseRowid_)) != SQLITE_OK) return rc;
    }
    // Clearing comes before the entries of `set`, so a clear together with new values leaves
    // exactly the new values.
    if (changes.clearAll && (rc = Step(eraseAll_)) != SQLITE_OK) return rc;
    for (const auto& [key, value] : changes.set) {
        // An entry without a value means the key is erased; erasing a key that has no row succeeds
        // too.
        if (!value) {
            sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if ((rc = Step(erase_)) != SQLITE_OK) return rc;
            continue;
        }
        int64_t type = 0;
        Cell cell = CellOf(*value, type);
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 2, type);
        if (cell.storage == SQLITE_INTEGER) sqlite3_bind_int64(upsert_, 3, cell.integer);
        if (cell.storage == SQLITE_FLOAT) sqlite3_bind_double(upsert_, 3, cell.real);
        if (cell.storage == SQLITE_TEXT) {
            sqlite3_bind_text(upsert_, 3, cell.text.data(), static_cast<int>(cell.text.size()),
                              SQLITE_STATIC);
        }
        if (cell.storage == SQLITE_NULL) sqlite3_bind_null(upsert_, 3);
        // Computed from the same cell that was bound. For the integer 5 that is type 0, the key
        // with its length, SQLITE_INTEGER and 5, just what ReadRows hashes when the row comes
        // back.
        sqlite3_bind_int64(upsert_, 4, RowChecksum(key, type, cell));
        if ((rc = Step(upsert_)) != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

int StoreFile::CountRows(int64_t& count) {
    count = 0;
    // Looked up first, since counting a table that does not exist would be an SQL error and not
    // zero.
    Statement exists(db_,
                     "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
    if (exists.Code() != SQLITE_OK) return Fail(exists.Code());
    if (sqlite3_step(exists.Get()) != SQLITE_ROW) return Fail(sqlite3_errcode(db_));
    if (sqlite3_column_int(exists.Get(), 0) == 0) return SQLITE_OK;
    Statement rows(db_, "SELECT count(*) FROM prefs");
    if (rows.Code() != SQLITE_OK) return Fail(rows.Code());
    if (sqlite3_step(rows.Get()) != SQLITE_ROW) return Fail(sqlite3_errcode(db_));
    count = sqlite3_column_int64(rows.Get(), 0);
    return SQLITE_OK;
}

// Builds the copy under a temporary name and renames it last, so a failure on the way leaves
// `target` as it was. Without `verify` nothing is read back, so a file with bad rows can be copied
// as it stands.
int StoreFile::WriteCopy(const std::string& target, bool verify) {
    const std::string temp = target + ".tmp";
    std::error_code ec;
    // Leftovers of an interrupted copy must go, above all a journal, which SQLite could roll back
    // into the new file.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(temp + suffix, ec);

    int64_t expected = 0;
    int rc = verify ? CountRows(expected) : SQLITE_OK;
    if (rc != SQLITE_OK) return rc;

    sqlite3* dest = nullptr;
    rc = sqlite3_open_v2(temp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db_, "main");
        if (backup) {
            // -1 copies all pages in one step. The results of both calls are not needed here: the
            // backup API leaves its error on the destination, where sqlite3_errcode picks it up.
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_errcode(dest);
        // The copied header says WAL; a copy is one file that any reader can open as it is.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    // Read before the close below, which frees the connection that holds the message.
    if (rc != SQLITE_OK) error_ = dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc);
    sqlite3_close_v2(dest);

    if (rc == SQLITE_OK && verify) {
        // A separate read-only connection, so the check sees what is in the file itself. If the
        // source has 12 rows and the copy yields 11 good values, the copy is refused.
        StoreFile copy;
        Layout layout = Layout::NotOurs;
        std::string problem;
        StoreRows rows;
        rc = copy.OpenReadOnly(temp);
        if (rc == SQLITE_OK) rc = copy.Inspect(layout, problem);
        if (rc == SQLITE_OK) rc = copy.ReadRows(layout == Layout::Ours, rows);
        if (rc != SQLITE_OK) {
            error_ = "the copy does not read back: " + copy.Error();
        } else if (layout != Layout::Ours || !rows.badRowids.empty() ||
                   static_cast<int64_t>(rows.values.size()) != expected) {
            error_ = "the copy does not read back as written";
            rc = SQLITE_CORRUPT;
        }
    }
    if (rc == SQLITE_OK) {
        // Both names are in the same folder, so the rename replaces an earlier copy in one step
        // and a reader finds either the old file or the new one.
        fs::rename(temp, target, ec);
        if (ec) {
            error_ = "could not rename " + temp + ": " + ec.message();
            rc = SQLITE_CANTOPEN;
        } else {
            SyncFolderOf(target);
        }
    }
    if (rc != SQLITE_OK) {
        for (const char* suffix : {"", "-journal"}) fs::remove(temp + suffix, ec);
    }
    return rc;
}

}  // namespace furrow::storage
