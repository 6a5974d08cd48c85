// Damaged stores. Every file is made by the store itself in two sessions: the first leaves the
// last-good copy, the second changes a value and adds one after it. Then the file is damaged the
// way disks and other programs do, and opened through the real code again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <random>

#include "core/prefs.h"
#include "engine/storage/sqlite_prefs.h"
#include "tests/engine/storage/prefs_test_support.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::ReadFile;
using test::SameBits;
using test::TempDir;
using test::WriteFile;
using Values = std::map<std::string, PrefValue>;

// A value whose bytes are easy to find in the file: 0x12345678 is stored as those four bytes.
constexpr int32_t kNewCoins = 0x12345678;

// Holds 34 values: the four named ones, covering integer, string and float, plus setting0 to
// setting29 with 0 to 203 in steps of 7. Build expects exactly this set in the last-good copy, so
// cases that fall back to the copy expect it too.
Values FirstSession() {
    Values values = {{"Coins", 5000},
                     {"LevelXP", 40},
                     {"Name", std::string("grower of barley")},
                     {"TPSDistance", 7.5f}};
    for (int i = 0; i < 30; ++i) values["setting" + std::to_string(i)] = i * 7;
    return values;
}

// Differs from the first session in two keys, so a test can tell the sources apart: Coins is 5000
// in the copy and kNewCoins in the file, and Motto is missing from the copy.
Values SecondSession() {
    Values values = FirstSession();
    values["Coins"] = kNewCoins;
    values["Motto"] = std::string("keep on ploughing");
    return values;
}

void Write(Prefs& prefs, const Values& values) {
    for (const auto& [key, value] : values) {
        // The variant holds one type at a time, so one of the three branches runs for each value
        // and it is stored under its own type.
        if (auto* i = std::get_if<int32_t>(&value)) prefs.SetInt(key, *i);
        if (auto* f = std::get_if<float>(&value)) prefs.SetFloat(key, *f);
        if (auto* s = std::get_if<std::string>(&value)) prefs.SetString(key, *s);
    }
}

bool SameValues(const Values& a, const Values& b) {
    // With equal sizes, finding every key of `a` in `b` proves the key sets are the same, so the
    // loop need not run the other way.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end() || !SameBits(value, it->second)) return false;
    }
    return true;
}

// Strings are quoted so that the number 5 and the text "5" look different in a failure message.
// Floats print with six decimals, so two that SameValues tells apart can still look alike here.
std::string Describe(const Values& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        text += key + "=";
        if (auto* i = std::get_if<int32_t>(&value)) text += std::to_string(*i);
        if (auto* f = std::get_if<float>(&value)) text += std::to_string(*f);
        if (auto* s = std::get_if<std::string>(&value)) text += "\"" + *s + "\"";
        text += " ";
    }
    return text;
}

// Changes the file through plain SQLite, past the store's own code. sqlite3_exec runs all
// statements in `sql` in order, so a case can pass several separated by semicolons. A failed
// assertion returns from this helper, not from its caller.
void RawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Flips one bit in the middle of every place `needle` appears in the file; `count` says how
// many places there must be.
void FlipBitIn(const std::string& path, const std::string& needle, int bit, int count = 1) {
    std::string bytes = ReadFile(path);
    int found = 0;
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
        // For the four bytes 12 34 56 78 and bit 3 this changes the third byte, 56 to 5e. The
        // value is still a legal integer, so nothing about its type gives the damage away. The
        // changed place no longer matches, and the search goes on one byte further.
        bytes[at + needle.size() / 2] ^= static_cast<char>(1 << bit);
        ++found;
    }
    // Checked before writing, so when the needle is missing or turns up in an unexpected number of
    // places the file stays as it was and the case fails here.
    ASSERT_EQ(found, count) << "places in the file";
    WriteFile(path, bytes);
}

// SQLite stores integers with the highest byte first and in as few bytes as its formats allow. The
// pattern is therefore found only for values that need four bytes, such as kNewCoins; 5000 would
// take two.
std::string BigEndian(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    return bytes;
}

class PrefsDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        Build();
    }

    // Runs from SetUp and again before each damage case, so it starts by emptying the folder:
    // files set aside by an earlier case would otherwise be counted in the next one. The inner
    // scopes matter, because closing the first session is what leaves the copy, and the second
    // must not open before that.
    void Build() {
        fs::remove_all(dir.Path());
        fs::create_directories(dir.Path());
        {
            Prefs prefs(OpenSqlitePrefs(Path()));
            Write(prefs, FirstSession());
            ASSERT_TRUE(prefs.Flush());
        }
        ASSERT_TRUE(fs::exists(CopyPath())) << "no copy after an orderly close";
        {
            // Within the copy interval: the copy keeps the first session.
            Prefs prefs(OpenSqlitePrefs(Path()));
            Write(prefs, SecondSession());
            ASSERT_TRUE(prefs.Flush());
        }
        // Everything must be in the main file by now. Values still waiting in a -wal file would
        // escape the byte searches and could be replayed over the damage.
        ASSERT_FALSE(fs::exists(Path() + "-wal"));
        // Reads the copy through the store itself to prove that it holds the first session,
        // without Motto and with the old Coins. The temporary Prefs closes at the end of the
        // statement.
        ASSERT_TRUE(SameValues(Prefs(OpenSqlitePrefs(CopyPath())).All(), FirstSession()));
        std::error_code ec;
        // Opening the copy may have left side files next to it. They go, so that each case starts
        // with just the store and its copy; the error code keeps a missing file from throwing.
        for (const char* name : {"/prefs.sqlite.lastgood-wal", "/prefs.sqlite.lastgood-shm"})
            fs::remove(dir.Path() + name, ec);
    }

    std::string Path() const { return dir.Path() + "/prefs.sqlite"; }
    std::string CopyPath() const { return Path() + ".lastgood"; }

    // Lists what was set aside, which can be a file or a folder. Side files moved along with a
    // database are skipped, so one damaged store counts as one entry.
    std::vector<std::string> DamagedFiles() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("prefs.sqlite.damaged-", 0) == 0 &&
                name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
                found.push_back(entry.path().string());
        }
        return found;
    }

    TempDir dir;
};

enum class Outcome {
    Untouched,     // nothing to report, nothing moved
    RowsRepaired,  // bad rows from the copy or dropped, the file as it was kept aside
    MovedAside,    // the file moved aside and the store rebuilt
};

// `damage` gets the path of a closed store, and `expected` is the full set of values the next open
// must show. `logSays` is part of the one warning line; it may be null only for Untouched, where
// no line is searched. `withoutCopy` comes last so that cases can omit it.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
    Outcome outcome;
    Values expected;
    const char* logSays;
    bool withoutCopy = false;
};

// Takes the map by value, so the caller's set stays unchanged and can serve the next case.
Values Without(Values values, const std::string& key) {
    values.erase(key);
    return values;
}

Values With(Values values, const std::string& key, PrefValue value) {
    values[key] = std::move(value);
    return values;
}

// The expected values show where each one has to come from: `newest` when the rows can still be
// read or the copy agrees with them, FirstSession when only the copy is left, and an empty set
// when neither is.
TEST_F(PrefsDamageTest, EachDamageHasItsOutcome) {
    const Values newest = SecondSession();
    const std::vector<DamageCase> cases = {
        {"bit flip in a value changed since the copy",
         [](const std::string& p) { FlipBitIn(p, BigEndian(kNewCoins), 3); }, Outcome::RowsRepaired,
         With(newest, "Coins", 5000), "1 restored from the copy of"},
        {"bit flip in a value the copy holds as well",
         [](const std::string& p) { FlipBitIn(p, "grower of barley", 0); }, Outcome::RowsRepaired,
         newest, "1 restored from the copy of"},
        {"bit flip in a value written after the copy",
         [](const std::string& p) { FlipBitIn(p, "keep on ploughing", 6); }, Outcome::RowsRepaired,
         Without(newest, "Motto"), "1 reset to their defaults"},
        // In the table and its key index alike, so the file stays consistent.
        {"bit flip in a key", [](const std::string& p) { FlipBitIn(p, "LevelXP", 1, 2); },
         Outcome::RowsRepaired, newest, "1 restored from the copy of"},
        {"bit flip in a key in the table only",
         [](const std::string& p) {
             std::string bytes = ReadFile(p);
             size_t last = bytes.rfind("LevelXP");
             // The key must occur at least twice, or there would be no second place left to
             // disagree. Only the last one changes, v to r, giving LerelXP there, so table and
             // index no longer match.
             ASSERT_NE(last, bytes.find("LevelXP"));
             bytes[last + 2] ^= 4;
             WriteFile(p, bytes);
         },
         Outcome::MovedAside, newest, "restored from the copy of"},
        {"appended bytes",
         [](const std::string& p) { WriteFile(p, ReadFile(p) + std::string(5000, '\x5a')); },
         Outcome::Untouched, newest, nullptr},
        {"truncated to half",
         [](const std::string& p) {
             std::string bytes = ReadFile(p);
             WriteFile(p, bytes.substr(0, bytes.size() / 2));
         },
         Outcome::MovedAside, FirstSession(), "restored from the copy of"},
        {"truncated to nothing", [](const std::string& p) { WriteFile(p, ""); },
         Outcome::MovedAside, FirstSession(), "the file holds no settings"},
        {"header overwritten",
         [](const std::string& p) {
             std::string bytes = ReadFile(p);
             // Covers the 100-byte SQLite header, including the text that marks the file as a
             // database: the first byte becomes 3 instead of S. The pages behind it stay as they
             // were.
             for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i * 29 + 3);
             WriteFile(p, bytes);
         },
         Outcome::MovedAside, FirstSession(), "restored from the copy of"},
        {"another table beside ours",
         [](const std::string& p) { RawExec(p, "CREATE TABLE players(id INTEGER, name TEXT)"); },
         Outcome::MovedAside, newest, "it holds a table named players"},
        {"our table with another layout",
         [](const std::string& p) {
             RawExec(p,
                     "ALTER TABLE prefs RENAME TO old; CREATE TABLE prefs(key TEXT, value TEXT);"
                     "INSERT INTO prefs SELECT key, value FROM old; DROP TABLE old;");
         },
         Outcome::MovedAside, FirstSession(), "the prefs table has another layout"},
        {"a view named like our table",
         [](const std::string& p) {
             RawExec(p,
                     "ALTER TABLE prefs RENAME TO data; CREATE VIEW prefs AS SELECT * FROM data;");
         },
         Outcome::MovedAside, newest, "it holds a view named prefs"},
        {"a trigger that drops writes",
         [](const std::string& p) {
             // RAISE(IGNORE) skips the insert without an error, so a store that kept this trigger
             // would report saves that stored nothing. The write and reopen at the end of the loop
             // would catch that.
             RawExec(p,
                     "CREATE TRIGGER keep BEFORE INSERT ON prefs BEGIN SELECT RAISE(IGNORE); END;");
         },
         Outcome::MovedAside, newest, "it holds a trigger named keep"},
        {"a folder where the file should be",
         [](const std::string& p) {
             // The file inside lets the test check later that the folder was moved with its
             // contents and not deleted.
             fs::remove(p);
             fs::create_directories(p);
             WriteFile(p + "/inside", "kept");
         },
         Outcome::MovedAside, FirstSession(), "a folder is where the file should be"},
        {"header overwritten and no copy",
         [](const std::string& p) {
             std::string bytes = ReadFile(p);
             for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i * 29 + 3);
             WriteFile(p, bytes);
         },
         Outcome::MovedAside,
         {},
         "the game starts with empty settings",
         true},
        {"a trigger and no copy",
         [](const std::string& p) {
             RawExec(p,
                     "CREATE TRIGGER keep BEFORE UPDATE ON prefs BEGIN SELECT RAISE(IGNORE); END;");
         },
         Outcome::MovedAside, newest, "setting(s) that could still be read", true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        // Has to come after Build, which itself asserts that the copy exists.
        if (c.withoutCopy) fs::remove(CopyPath());
        const std::string copyBytes = c.withoutCopy ? "" : ReadFile(CopyPath());
        c.damage(Path());
        const bool isFolder = fs::is_directory(Path());
        const std::string damagedBytes = isFolder ? "" : ReadFile(Path());

        LogCapture log;
        // Held by pointer so that it can be closed further down, before the store is opened a
        // second time. The log capture above starts first, because the messages of interest are
        // written while opening.
        auto prefs = std::make_unique<Prefs>(OpenSqlitePrefs(Path()));
        EXPECT_TRUE(SameValues(prefs->All(), c.expected))
            << "got " << Describe(prefs->All()) << "\nwant " << Describe(c.expected);
        const std::string notice = prefs->TakeNotice();
        EXPECT_EQ(prefs->TakeNotice(), "") << "a notice is given once";

        if (c.outcome == Outcome::Untouched) {
            for (const auto& line : log.lines) ADD_FAILURE() << line.text;
            EXPECT_EQ(notice, "");
            EXPECT_TRUE(DamagedFiles().empty());
        } else {
            // One line per open, however many steps the repair took. It must also name the path of
            // the file set aside.
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
            EXPECT_NE(log.lines[0].text.find(c.logSays), std::string::npos) << log.lines[0].text;
            EXPECT_NE(notice, "");
            auto damaged = DamagedFiles();
            ASSERT_EQ(damaged.size(), 1u);
            EXPECT_NE(log.lines[0].text.find(damaged[0]), std::string::npos) << log.lines[0].text;
            if (c.outcome == Outcome::MovedAside && isFolder) {
                EXPECT_EQ(ReadFile(damaged[0] + "/inside"), "kept");
            } else if (c.outcome == Outcome::MovedAside) {
                EXPECT_EQ(ReadFile(damaged[0]), damagedBytes)
                    << "the damaged file is kept as it was";
            } else {
                // The file as it was, copied with SQLite before its rows were repaired.
                sqlite3* db = nullptr;
                // SQLite's copy need not match the damaged file byte for byte, so this asks only
                // that it opens and that its table can be counted. The count itself is not looked
                // at.
                ASSERT_EQ(sqlite3_open_v2(damaged[0].c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                          SQLITE_OK);
                EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr),
                          SQLITE_OK);
                sqlite3_close(db);
            }
        }
        if (!c.withoutCopy) {
            EXPECT_EQ(ReadFile(CopyPath()), copyBytes) << "the copy is kept";
        }

        // The store works again: a write is kept and the next open has nothing to say.
        prefs->SetInt("after", 1);
        ASSERT_TRUE(prefs->Flush());
        // Closing comes before the reopening, and the log is emptied in between, so any line found
        // afterwards belongs to the second open.
        prefs.reset();
        log.lines.clear();
        Prefs again(OpenSqlitePrefs(Path()));
        EXPECT_TRUE(SameValues(again.All(), With(c.expected, "after", 1)))
            << "got " << Describe(again.All());
        for (const auto& line : log.lines) ADD_FAILURE() << line.text;
    }
}

// One random bit of the file flipped, many times: whatever the bit hit, every key reads its
// newest value, the copy's value or its default, and any change from the newest is logged.
TEST_F(PrefsDamageTest, NoBitFlipChangesAValueSilently) {
    const Values newest = SecondSession();
    const Values copy = FirstSession();
    // Both files are kept in memory and written back each round, which spares 150 runs of Build.
    const std::string original = ReadFile(Path());
    const std::string copyBytes = ReadFile(CopyPath());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Bits of bytes in use: most of a page is zeros that nothing reads.
    std::vector<size_t> used;
    for (size_t i = 0; i < original.size(); ++i) {
        if (original[i] != 0) used.push_back(i);
    }
    // Both ends of the range are included, hence the -1: with 1000 used bytes the choices run from
    // 0 to 7999.
    std::uniform_int_distribution<size_t> pick(0, used.size() * 8 - 1);
    int changed = 0;
    for (int round = 0; round < 150; ++round) {
        size_t choice = pick(rng);
        // Turns the choice into a bit position in the file. Choice 21 means bit 5 of used[2]; if
        // that byte is at offset 100, the result is 805, which the flip below splits again into
        // byte 100 and bit 5.
        size_t bit = used[choice / 8] * 8 + choice % 8;
        SCOPED_TRACE("bit " + std::to_string(bit));
        // Removes the last round's side files and set-aside files too. An old -wal file beside the
        // newly written bytes could be taken for part of this store.
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
        WriteFile(CopyPath(), copyBytes);
        std::string bytes = original;
        bytes[bit / 8] ^= static_cast<char>(1 << (bit % 8));
        WriteFile(Path(), bytes);

        LogCapture log;
        Prefs prefs(OpenSqlitePrefs(Path()));
        bool differs = false;
        for (const auto& [key, value] : newest) {
            // Comparing `it` with a later All().end() requires both calls to refer to the same
            // map.
            auto it = prefs.All().find(key);
            // A missing key reads as its default, which is allowed but counts as a change that
            // must be logged.
            if (it == prefs.All().end()) {
                differs = true;
                continue;
            }
            if (SameBits(it->second, value)) continue;
            differs = true;
            auto old = copy.find(key);
            // The only other value allowed is the copy's, so Coins may read 5000 but not a flipped
            // number. Motto is not in the copy, so it has to be intact or absent.
            EXPECT_TRUE(old != copy.end() && SameBits(it->second, old->second)) << key;
        }
        // Catches damaged names: a flip that turns LevelXP into LevglXP must not show up as a new
        // setting.
        for (const auto& [key, value] : prefs.All()) EXPECT_TRUE(newest.count(key)) << key;
        if (differs) {
            ++changed;
            EXPECT_FALSE(log.lines.empty()) << "a value changed without a word";
        }
    }
    // Guards against a run that proves nothing, in which none of the 150 flips changed a value.
    EXPECT_GT(changed, 0) << "no flip hit anything";
}

}  // namespace
}  // namespace furrow
