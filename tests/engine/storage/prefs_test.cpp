/*
 * Checks that typed settings survive in an SQLite file and that a damaged or older file never
 * stops the store from opening. Most tests follow one path: a setter changes the in-memory view at
 * once, Flush commits the pending changes through the backend, and a second Open on the same path
 * shows what really reached the disk. Closing the first store before reopening matters, since
 * otherwise a test could pass on memory alone. The damage tests plant a bad file first, then
 * compare the moved copy, the captured log lines and the fresh store.
 */
#include "core/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>

#include "engine/storage/sqlite_prefs.h"
#include "tests/engine/storage/prefs_test_support.h"
#include "tests/support/scoped_env.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::ReadFile;
using test::SameBits;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

using Values = std::map<std::string, PrefValue>;

class PrefsStoreTest : public ::testing::Test {
protected:
    // With an empty folder name, Path() would become "/prefs.sqlite" at the root of the disk, so
    // the test stops here instead.
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }

    std::string Path() const { return dir.Path() + "/prefs.sqlite"; }

    // Builds a new backend and a new Prefs on the same file at each call, so a second call reads
    // what was committed and shares no memory with the first. A null backend is recorded as a
    // failure but does not end the calling test.
    std::unique_ptr<Prefs> Open() {
        auto backend = OpenSqlitePrefs(Path());
        EXPECT_NE(backend, nullptr);
        return std::make_unique<Prefs>(std::move(backend));
    }

    // Runs SQL on the file directly, as another program would.
    void RawExec(const std::string& sql) {
        // sqlite3_open creates the file when it is absent, which lets a test build a store from
        // nothing. An ASSERT here leaves only this helper, not the test that called it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        // EXPECT rather than ASSERT, so a failing statement still reaches the free and close calls
        // below. The message stays null on success, and sqlite3_free accepts null.
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }

    // Every file in the folder whose name starts with `prefix`.
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            std::string name = entry.path().filename().string();
            // rfind with start position 0 can match only at the beginning of the name, so this is
            // a prefix test that does not search the rest of the string.
            if (name.rfind(prefix, 0) == 0) found.push_back(entry.path().string());
        }
        // Directory iteration has no fixed order. Sorting makes index 0 dependable: a name comes
        // before the same name with "-shm" or "-wal" added.
        std::sort(found.begin(), found.end());
        return found;
    }

    TempDir dir;
};

// A read with no default gives 0, 0.0 or an empty string, and a read with a default gives that
// default back. The HasPending check at the end shows that neither kind of read leaves a change to
// be saved.
TEST_F(PrefsStoreTest, MissingKeysReadAsTheDefault) {
    auto prefs = Open();
    EXPECT_TRUE(prefs->All().empty());
    EXPECT_FALSE(prefs->HasKey("speed"));
    EXPECT_EQ(prefs->GetInt("speed"), 0);
    EXPECT_EQ(prefs->GetInt("speed", -7), -7);
    EXPECT_EQ(prefs->GetFloat("speed"), 0.0f);
    EXPECT_EQ(prefs->GetFloat("speed", 2.5f), 2.5f);
    EXPECT_EQ(prefs->GetString("speed"), "");
    EXPECT_EQ(prefs->GetString("speed", "slow"), "slow");
    EXPECT_FALSE(prefs->HasPending());
    EXPECT_TRUE(prefs->Flush());
}

TEST_F(PrefsStoreTest, AKeyReadsOnlyThroughItsOwnType) {
    auto prefs = Open();
    prefs->SetInt("i", 5);
    prefs->SetFloat("f", 2.5f);
    prefs->SetString("s", "text");

    // Runs once on values still in memory and once on values loaded from the file, so both paths
    // must keep the type. The fallbacks differ from the stored values and from the plain defaults:
    // GetInt("f", -1) must give -1, where a conversion of 2.5 would give 2 and a forgotten
    // fallback 0.
    auto check = [](const Prefs& p, const char* when) {
        SCOPED_TRACE(when);
        for (const char* key : {"i", "f", "s"}) EXPECT_TRUE(p.HasKey(key)) << key;
        EXPECT_EQ(p.GetInt("i", -1), 5);
        EXPECT_EQ(p.GetFloat("i", -1.5f), -1.5f);
        EXPECT_EQ(p.GetString("i", "none"), "none");
        EXPECT_EQ(p.GetInt("f", -1), -1);
        EXPECT_EQ(p.GetFloat("f", -1.5f), 2.5f);
        EXPECT_EQ(p.GetString("f", "none"), "none");
        EXPECT_EQ(p.GetInt("s", -1), -1);
        EXPECT_EQ(p.GetFloat("s", -1.5f), -1.5f);
        EXPECT_EQ(p.GetString("s", "none"), "text");
    };
    check(*prefs, "before flush");
    ASSERT_TRUE(prefs->Flush());
    prefs.reset();
    // The temporary store from Open() lives until check returns, so the reference passed in stays
    // valid throughout the call.
    check(*Open(), "after reopen");
}

// Each case starts from a flushed `before` state, applies `change`, and must show `expected` both
// at once and after Flush and reopen.
TEST_F(PrefsStoreTest, ChangesAreVisibleAtOnceAndSurviveReopen) {
    struct Case {
        const char* name;
        // Its result is flushed and the store closed before the change runs, so the change meets
        // these values as stored rows and not as pending writes.
        std::function<void(Prefs&)> before;
        std::function<void(Prefs&)> change;
        Values expected;
    };
    const std::vector<Case> cases = {
        {"int overwritten by string",
         [](Prefs& p) { p.SetInt("k", 1); },
         [](Prefs& p) { p.SetString("k", "one"); },
         {{"k", std::string("one")}}},
        {"string overwritten by float",
         [](Prefs& p) { p.SetString("k", "one"); },
         [](Prefs& p) { p.SetFloat("k", 1.5f); },
         {{"k", 1.5f}}},
        {"delete a stored key",
         [](Prefs& p) {
             p.SetInt("a", 1);
             p.SetInt("b", 2);
         },
         [](Prefs& p) { p.DeleteKey("a"); },
         {{"b", 2}}},
        {"delete a key never stored",
         [](Prefs& p) { p.SetInt("a", 1); },
         [](Prefs& p) { p.DeleteKey("zz"); },
         {{"a", 1}}},
        {"delete then write again",
         [](Prefs& p) { p.SetInt("a", 1); },
         [](Prefs& p) {
             // The later write must win over the pending delete of the same key, and the key also
             // moves from int to float.
             p.DeleteKey("a");
             p.SetFloat("a", 3.0f);
         },
         {{"a", 3.0f}}},
        {"write then delete before flush",
         [](Prefs&) {},
         [](Prefs& p) {
             // Nothing was stored beforehand, so the delete has to cancel a write that exists only
             // in memory.
             p.SetInt("a", 1);
             p.DeleteKey("a");
         },
         {}},
        {"delete all then writes",
         [](Prefs& p) {
             p.SetInt("a", 1);
             p.SetInt("b", 2);
             p.SetString("c", "x");
         },
         [](Prefs& p) {
             // Writes made after DeleteAll must outlive it. The stored a, b and c go, then "a"
             // comes back as a string next to the new "d".
             p.DeleteAll();
             p.SetInt("d", 4);
             p.SetString("a", "new");
         },
         {{"a", std::string("new")}, {"d", 4}}},
        {"pending writes then delete all",
         [](Prefs& p) { p.SetInt("a", 1); },
         [](Prefs& p) {
             // DeleteAll has to drop the unsaved "b" as well as the stored "a", or "b" would
             // reappear at the next flush.
             p.SetInt("b", 2);
             p.DeleteAll();
         },
         {}},
        {"same value again",
         [](Prefs& p) { p.SetInt("a", 1); },
         [](Prefs& p) { p.SetInt("a", 1); },
         {{"a", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Removes the previous case's file so that its keys cannot leak into this one. The
        // error_code overload reports a failure through ec instead of throwing.
        fs::remove(Path(), ec);
        {
            auto prefs = Open();
            c.before(*prefs);
            ASSERT_TRUE(prefs->Flush());
        }
        auto prefs = Open();
        c.change(*prefs);
        // Compared before Flush, so All() has to merge pending changes into what was loaded.
        EXPECT_EQ(prefs->All(), c.expected);
        EXPECT_TRUE(prefs->Flush());
        EXPECT_FALSE(prefs->HasPending());
        prefs.reset();
        EXPECT_EQ(Open()->All(), c.expected);
    }
}

TEST_F(PrefsStoreTest, ChangesWithoutFlushAreLost) {
    {
        auto prefs = Open();
        prefs->SetInt("a", 1);
        prefs->SetString("b", "kept");
        ASSERT_TRUE(prefs->Flush());
        // One overwrite, one new key and one delete are left pending when the scope ends.
        // Destroying the store must not save them, so the next open still finds a = 1 and "b".
        prefs->SetInt("a", 2);
        prefs->SetInt("c", 3);
        prefs->DeleteKey("b");
        EXPECT_TRUE(prefs->HasPending());
    }
    {
        auto prefs = Open();
        EXPECT_EQ(prefs->All(), (Values{{"a", 1}, {"b", std::string("kept")}}));
        // The same rule for DeleteAll: without a Flush the rows in the file stay.
        prefs->DeleteAll();
    }
    EXPECT_EQ(Open()->All(), (Values{{"a", 1}, {"b", std::string("kept")}}));
}

TEST_F(PrefsStoreTest, ValuesAndKeysRoundTripExactly) {
    // Values at the edges of each type, then keys that would break SQL put together by hand or be
    // taken for bind parameters. 16777215 is 2^24 - 1, which uses all 24 significant bits of a
    // float. The string with a nul is given its length, since otherwise it would end at "a". Keys
    // must stay unique, because the size of the loaded map is compared with the length of this
    // list.
    const std::vector<std::pair<std::string, PrefValue>> entries = {
        {"int max", std::numeric_limits<int32_t>::max()},
        {"int min", std::numeric_limits<int32_t>::min()},
        {"int minus one", -1},
        {"float tenth", 0.1f},
        {"float negative zero", -0.0f},
        {"float tiny", 1e-30f},
        {"float smallest subnormal", std::numeric_limits<float>::denorm_min()},
        {"float max", FLT_MAX},
        {"float odd mantissa", 16777215.0f},
        {"float minus infinity", -std::numeric_limits<float>::infinity()},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},
        {"string quotes", std::string("it's \"quoted\" `back` \\ end")},
        {"string unicode", std::string("Grüße 🚜 трактор 農場")},
        {"string empty", std::string()},
        {"string with nul", std::string("a\0b", 3)},
        {"string sql", std::string("'); DROP TABLE prefs;--")},
        {"string long", std::string(300000, 'z')},
        {"a'; DROP TABLE prefs;--", 1},
        {"", std::string("empty key")},
        {"ключ 🔑", 2},
        {"?1 %s $x :y @z", 3},
        {"line\nbreak", 4.0f},
    };
    {
        auto prefs = Open();
        for (const auto& [key, value] : entries) {
            // get_if returns null for the types the variant does not hold, so exactly one of these
            // three setters runs for an entry.
            if (auto* i = std::get_if<int32_t>(&value)) prefs->SetInt(key, *i);
            if (auto* f = std::get_if<float>(&value)) prefs->SetFloat(key, *f);
            if (auto* s = std::get_if<std::string>(&value)) prefs->SetString(key, *s);
        }
        ASSERT_TRUE(prefs->Flush());
    }
    auto prefs = Open();
    EXPECT_EQ(prefs->All().size(), entries.size());
    for (const auto& [key, value] : entries) {
        // The iterator is compared with end() from a separate call, so All() has to hand out the
        // same map both times.
        auto it = prefs->All().find(key);
        ASSERT_NE(it, prefs->All().end()) << key;
        // Plain == would reject NaN against NaN and accept 0.0 for -0.0.
        EXPECT_TRUE(SameBits(it->second, value)) << key;
    }
    // The fallback of 1.0 has a clear sign bit, so a missing key fails here too. In the next check
    // a missing key would read as 0.0, which is not NaN.
    EXPECT_TRUE(std::signbit(prefs->GetFloat("float negative zero", 1.0f)));
    EXPECT_TRUE(std::isnan(prefs->GetFloat("float nan")));
}

// With no backend, Flush has nowhere to write, yet it reports success and clears the pending state
// while the value stays readable.
TEST(PrefsMemoryTest, WithoutBackendFlushSucceedsAndKeepsValues) {
    Prefs prefs;
    prefs.SetInt("a", 1);
    EXPECT_TRUE(prefs.HasPending());
    EXPECT_TRUE(prefs.Flush());
    EXPECT_FALSE(prefs.HasPending());
    EXPECT_EQ(prefs.GetInt("a"), 1);
}

TEST(PrefsMemoryTest, AddIntSaturatesAtTheIntRange) {
    struct Case {
        int32_t start;
        int32_t delta;
        int32_t expected;
    };
    // INT32_MAX - 3 plus 14000 must stop at INT32_MAX instead of wrapping to a negative number,
    // and INT32_MIN + 2 minus 10 must stop at INT32_MIN. The first and last rows stay in range and
    // must add normally.
    const Case cases[] = {
        {5, 7, 12},
        {INT32_MAX - 3, 14000, INT32_MAX},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MIN + 2, -10, INT32_MIN},
        {-4, 4, 0},
    };
    for (const Case& c : cases) {
        Prefs prefs;
        prefs.SetInt("Coins", c.start);
        prefs.AddInt("Coins", c.delta);
        EXPECT_EQ(prefs.GetInt("Coins"), c.expected) << c.start << " + " << c.delta;
    }
    // A key that was never set counts as 0, so the first AddInt of 1 gives 1.
    Prefs fresh;
    fresh.AddInt("TotalPassed", 1);
    EXPECT_EQ(fresh.GetInt("TotalPassed"), 1);
}

// Forwards to the real store and counts commits.
class CountingBackend : public PrefsBackend {
public:
    // Takes ownership of the inner store but only refers to the counter. The test can therefore
    // still read the count after the backend has moved into Prefs, and the counter must outlive
    // both.
    CountingBackend(std::unique_ptr<PrefsBackend> inner, int& commits)
        : inner_(std::move(inner)), commits_(commits) {}
    bool LoadAll(std::map<std::string, PrefValue>& out, std::string& error) override {
        return inner_->LoadAll(out, error);
    }
    bool Commit(const PrefChanges& changes, std::string& error) override {
        // Counted before forwarding, so a commit that fails is counted too.
        ++commits_;
        return inner_->Commit(changes, error);
    }

private:
    std::unique_ptr<PrefsBackend> inner_;
    int& commits_;
};

struct FileState {
    bool exists = false;
    std::string bytes;
    timespec mtime{};
    // The modification time is compared as well as the bytes, so rewriting a file with identical
    // content still shows as a difference.
    bool operator==(const FileState& o) const {
        return exists == o.exists && bytes == o.bytes && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileState StateOf(const std::string& path) {
    FileState state;
    // The word struct is needed because the function stat has the same name and would hide the
    // type.
    struct stat info {};
    // A file that is not there gives the default state, so two snapshots without it compare equal
    // and a file that appears later does not.
    if (stat(path.c_str(), &info) != 0) return state;
    state.exists = true;
    state.mtime = info.st_mtim;
    state.bytes = ReadFile(path);
    return state;
}

TEST_F(PrefsStoreTest, FlushWithNothingChangedTouchesNoFile) {
    int commits = 0;
    Prefs prefs(std::make_unique<CountingBackend>(OpenSqlitePrefs(Path()), commits));
    prefs.SetInt("a", 1);
    prefs.SetFloat("zero", 0.0f);
    prefs.SetString("s", "text");
    ASSERT_TRUE(prefs.Flush());
    ASSERT_EQ(commits, 1);

    // Covers the database and its -wal and -shm companions. In write-ahead mode a commit goes to
    // the -wal file first, so watching the main file alone could miss a write.
    auto snapshot = [&] {
        return std::vector<FileState>{StateOf(Path()), StateOf(Path() + "-wal"),
                                      StateOf(Path() + "-shm")};
    };
    const auto before = snapshot();
    ASSERT_TRUE(before[0].exists);
    // Proves that the -wal file is really there to be watched; two absent files would compare
    // equal and show nothing.
    ASSERT_TRUE(before[1].exists);

    EXPECT_TRUE(prefs.Flush());
    // Writing back what is already stored is not a change either.
    prefs.SetInt("a", 1);
    prefs.SetFloat("zero", 0.0f);
    prefs.SetString("s", "text");
    EXPECT_FALSE(prefs.HasPending());
    EXPECT_TRUE(prefs.Flush());
    // Still the one commit from the setup: Flush must not call the backend at all when nothing is
    // pending.
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(snapshot() == before);

    // -0.0 is a different value from 0.0 and must be saved.
    prefs.SetFloat("zero", -0.0f);
    EXPECT_TRUE(prefs.Flush());
    EXPECT_EQ(commits, 2);
}

// A store written before rows had checksums, with rows that do not read: it is upgraded in
// place, the readable rows keep their values, the others are dropped with one line, and the file
// as it was is kept aside.
TEST_F(PrefsStoreTest, OldStoreIsUpgradedAndItsBadRowsDroppedWithOneLine) {
    // Eight rows, four of them readable. Types 0, 1 and 2 read back as int, float and string, and
    // a float stored as NULL reads as NaN. The bad rows have type 7, text under an int, a number
    // under a string, and 1099511627776, which is 2^40 and does not fit in 32 bits.
    RawExec(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
        "INSERT INTO prefs VALUES('good', 0, 12);"
        "INSERT INTO prefs VALUES('float', 1, 2.5);"
        "INSERT INTO prefs VALUES('nan', 1, NULL);"
        "INSERT INTO prefs VALUES('text', 2, 'farm');"
        "INSERT INTO prefs VALUES('unknown type', 7, 1);"
        "INSERT INTO prefs VALUES('int as text', 0, 'twelve');"
        "INSERT INTO prefs VALUES('int too wide', 0, 1099511627776);"
        "INSERT INTO prefs VALUES('string as number', 2, 5);");
    const std::string before = ReadFile(Path());
    LogCapture log;
    auto prefs = Open();
    EXPECT_EQ(prefs->All().size(), 4u);
    EXPECT_EQ(prefs->GetInt("good"), 12);
    EXPECT_EQ(prefs->GetFloat("float"), 2.5f);
    EXPECT_TRUE(std::isnan(prefs->GetFloat("nan")));
    EXPECT_EQ(prefs->GetString("text"), "farm");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
    EXPECT_NE(log.lines[0].text.find("4 setting(s)"), std::string::npos) << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find("\"int as text\""), std::string::npos) << log.lines[0].text;
    auto kept = FilesStartingWith("prefs.sqlite.damaged-");
    // Exactly one match also means that the kept copy has no -wal or -shm file beside it.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(log.lines[0].text.find(kept[0]), std::string::npos) << log.lines[0].text;
    {
        // The kept file holds the rows as they were.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(kept[0].c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), 8);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // Dropping rows during the open must not leave changes waiting for a Flush.
    EXPECT_FALSE(prefs->HasPending());

    // A dropped key can be written again; the next open finds nothing to report.
    prefs->SetInt("int as text", 3);
    ASSERT_TRUE(prefs->Flush());
    const Values expected = prefs->All();
    prefs.reset();
    // Cleared so that the check below sees only what the second open logs. A warning there would
    // mean that the bad rows were still in the file.
    log.lines.clear();
    EXPECT_EQ(Open()->All().size(), expected.size());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_NE(ReadFile(Path()), before);
}

// Files that are not a readable store. Each writes the file at `path` (and maybe companions).
struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Closing the connection leaves a complete file that the caller can read or overwrite byte by
// byte. The ASSERT macros need a void function and leave only this helper.
void MakeWithRawSqlite(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

const std::vector<DamageCase>& DamageCases() {
    static const std::vector<DamageCase> cases = {
        {"garbage bytes with a wal companion",
         [](const std::string& path) {
             std::string junk;
             // Gives 7, 138, 13 and so on, the same bytes on every run. The first byte is not the
             // "S" that opens an SQLite header, so the file cannot pass for a database.
             for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
             WriteFile(path, junk);
             // The companion has to move together with the main file; left behind, it would lie
             // next to the fresh store under the name SQLite looks for.
             WriteFile(path + "-wal", "not a wal file either");
         }},
        {"text file", [](const std::string& path) { WriteFile(path, "volume=3\nname=farm\n"); }},
        {"foreign table layout",
         [](const std::string& path) {
             // A sound SQLite file that has no prefs table at all, so being able to open the
             // database is not enough to accept it.
             MakeWithRawSqlite(path,
                               "CREATE TABLE players(id INTEGER PRIMARY KEY, name TEXT);"
                               "INSERT INTO players VALUES(1, 'x');");
         }},
        {"prefs table with other columns",
         [](const std::string& path) {
             // The table name is right but the type column is missing, so the layout has to be
             // checked as well as the name.
             MakeWithRawSqlite(
                 path,
                 "CREATE TABLE prefs(key TEXT, value TEXT); INSERT INTO prefs VALUES('a','b');");
         }},
        {"store with a broken page",
         [](const std::string& path) {
             std::string sql =
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);";
             // 200 rows of at least 100 bytes make over 20000 bytes, enough to spread over several
             // 4096-byte pages.
             for (int i = 0; i < 200; ++i) {
                 sql += "INSERT INTO prefs VALUES('key" + std::to_string(i) + "', 2, '" +
                        std::string(100, 'v') + "');";
             }
             MakeWithRawSqlite(path, sql);
             std::string bytes = ReadFile(path);
             ASSERT_GT(bytes.size(), 3u * 4096);
             // Overwrite the second page (the table's first b-tree page) with noise.
             for (size_t i = 4096; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(i * 37);
             WriteFile(path, bytes);
         }},
    };
    return cases;
}

TEST_F(PrefsStoreTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.name);
        // Empties the folder between cases; a copy left by an earlier case would otherwise be
        // picked up as moved[0].
        fs::remove_all(dir.Path());
        fs::create_directories(dir.Path());
        c.make(Path());
        // Read before the store is opened, because afterwards this path holds the new empty store.
        const std::string original = ReadFile(Path());
        const bool hadWal = fs::exists(Path() + "-wal");
        const std::string originalWal = hadWal ? ReadFile(Path() + "-wal") : "";

        LogCapture log;
        auto backend = OpenSqlitePrefs(Path());
        ASSERT_NE(backend, nullptr);
        // Sorted, the moved file comes before its -shm and -wal companions.
        auto moved = FilesStartingWith("prefs.sqlite.damaged-");
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(ReadFile(moved[0]), original);
        for (size_t i = 1; i < moved.size(); ++i) {
            EXPECT_TRUE(moved[i] == moved[0] + "-wal" || moved[i] == moved[0] + "-shm") << moved[i];
        }
        if (hadWal) {
            ASSERT_TRUE(fs::exists(moved[0] + "-wal"));
            EXPECT_EQ(ReadFile(moved[0] + "-wal"), originalWal);
        }
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].text.find(Path()), std::string::npos) << log.lines[0].text;
        EXPECT_NE(log.lines[0].text.find(moved[0]), std::string::npos) << log.lines[0].text;

        Prefs prefs(std::move(backend));
        EXPECT_TRUE(prefs.All().empty());
        prefs.SetInt("fresh", 1);
        EXPECT_TRUE(prefs.Flush());
        // Opens a second store while the first is still open, so the committed row must be visible
        // to another connection.
        EXPECT_EQ(Open()->All(), (Values{{"fresh", 1}}));
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TEST_F(PrefsStoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    LogCapture log;
    WriteFile(Path(), "first broken file");
    // The returned backend is destroyed within this statement, so the store is closed before the
    // next line overwrites its file.
    ASSERT_NE(OpenSqlitePrefs(Path()), nullptr);
    WriteFile(Path(), "second broken file");
    ASSERT_NE(OpenSqlitePrefs(Path()), nullptr);
    auto moved = FilesStartingWith("prefs.sqlite.damaged-");
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {ReadFile(moved[0]), ReadFile(moved[1])};
    // The names of the copies need not sort in the order of the damage, so the contents are sorted
    // and compared as a set.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first broken file", "second broken file"}));
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(PrefsStoreTest, OpenReturnsNullWhenNoFolderCanBeMade) {
    WriteFile(dir.Path() + "/plain", "a file where a folder should be");
    LogCapture log;
    // "plain" is a regular file, so no folder can be made beneath it. The caller gets null and one
    // error line.
    EXPECT_EQ(OpenSqlitePrefs(dir.Path() + "/plain/furrow/prefs.sqlite"), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Error);
}

TEST_F(PrefsStoreTest, MissingFoldersAreCreated) {
    const std::string nested = dir.Path() + "/a/b/prefs.sqlite";
    {
        // The scope closes the store, so the read below can only get 9 from the file in the new
        // folders.
        Prefs prefs(OpenSqlitePrefs(nested));
        prefs.SetInt("x", 9);
        ASSERT_TRUE(prefs.Flush());
    }
    EXPECT_EQ(Prefs(OpenSqlitePrefs(nested)).GetInt("x"), 9);
}

TEST(DefaultPrefsPathTest, FollowsXdgDataHomeOnlyWhenAbsolute) {
    struct Case {
        // Optional, to tell an unset variable (nullopt) from one set to an empty string. Both must
        // lead to the path under HOME.
        std::optional<std::string> xdg;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/data/xdg", "/data/xdg/furrow/prefs.sqlite"},
        {"relative/xdg", "/home/grower/.local/share/furrow/prefs.sqlite"},
        {"", "/home/grower/.local/share/furrow/prefs.sqlite"},
        {std::nullopt, "/home/grower/.local/share/furrow/prefs.sqlite"},
    };
    ScopedEnv xdg("XDG_DATA_HOME");
    ScopedEnv home("HOME");
    // A fixed HOME makes the fallback path the same on every machine.
    home.Set("/home/grower");
    for (const Case& c : cases) {
        xdg.Set(c.xdg);
        EXPECT_EQ(DefaultPrefsPath(), c.expected) << c.xdg.value_or("(unset)");
    }
}

}  // namespace
}  // namespace furrow
