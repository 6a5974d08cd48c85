// `furrow prefs` against real store files: the dump format, get/set/delete, and the exit codes a
// script relies on (1 missing key, 2 bad usage with the store untouched, 3 store not written).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/prefs_command.h"
#include "core/prefs.h"
#include "engine/storage/sqlite_prefs.h"
#include "tests/engine/storage/prefs_test_support.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;

// Runs the prefs command inside the test process on a SQLite store in a temporary folder, and
// judges it by exit code, standard output and standard error together. A test usually seeds the
// store through Prefs, runs the command with captured streams, then opens the file again, so what
// is compared is what reached the disk and not a value left in memory. Each Prefs made here is
// gone before the next step opens the same path. The last test forks, because a file size limit
// holds for a whole process.
struct Result {
    int code;
    std::string out;
    std::string err;
};

class PrefsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty folder name path_ would become "/prefs.sqlite" at the file system root; a
        // fatal failure here keeps the test body from running.
        ASSERT_FALSE(dir_.Path().empty());
        path_ = dir_.Path() + "/prefs.sqlite";
    }

    // Runs `furrow prefs --prefs <temp store> args...`.
    Result Run(std::vector<std::string> args) {
        // The option goes in front of the arguments, so an empty list still names the temporary
        // store and exercises a call without a subcommand.
        args.insert(args.begin(), {"--prefs", path_});
        return RunRaw(args);
    }
    // Adds nothing to the arguments, for the cases where --prefs itself is under test.
    static Result RunRaw(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        int code = RunPrefsCommand(args, out, err);
        return {code, out.str(), err.str()};
    }

    // Writes values the way the game does, through its own store.
    void Seed(const std::function<void(Prefs&)>& write) {
        Prefs prefs(OpenSqlitePrefs(path_));
        write(prefs);
        ASSERT_TRUE(prefs.Flush());
    }

    // What a later start of the game would read.
    std::map<std::string, PrefValue> Reload() { return Prefs(OpenSqlitePrefs(path_)).All(); }

    test::TempDir dir_;
    std::string path_;
};

TEST_F(PrefsCommandTest, DumpIsOneSortedJsonObjectWithFloatsAlwaysDecimal) {
    Seed([](Prefs& p) {
        p.SetString("zeta", "say \"hi\"\\\n\tdone\x01");
        p.SetInt("coins", 14000);
        p.SetInt("Level", -3);
        p.SetFloat("volume", 3.0f);
        // 0.1f widened to double is 0.10000000149..., so the expected 0.1 demands the shortest
        // digits that still give the same float.
        p.SetFloat("sensitivity", 0.1f);
        p.SetFloat("huge", 1e20f);
        p.SetFloat("tiny", 1.5e-7f);
        p.SetFloat("negzero", -0.0f);
        p.SetString("name", "Tra\xc3\xa7tor");
    });
    Result r = Run({"dump"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Keys are in byte order: "Level" comes before "coins" because L is 0x4c and c is 0x63. The
    // two UTF-8 bytes in the name pass through unescaped.
    EXPECT_EQ(r.out,
              "{\"Level\": -3, \"coins\": 14000, \"huge\": 1.0e+20, \"name\": \"Tra\xc3\xa7tor\", "
              "\"negzero\": -0.0, \"sensitivity\": 0.1, \"tiny\": 1.5e-07, \"volume\": 3.0, "
              "\"zeta\": \"say \\\"hi\\\"\\\\\\n\\tdone\\u0001\"}\n");

    // A JSON reader gets every value back exactly, with floats read as floats.
    auto json = nlohmann::json::parse(r.out);
    EXPECT_TRUE(json["volume"].is_number_float());
    EXPECT_TRUE(json["huge"].is_number_float());
    EXPECT_TRUE(json["coins"].is_number_integer());
    EXPECT_EQ(json["sensitivity"].get<float>(), 0.1f);
    EXPECT_EQ(json["tiny"].get<float>(), 1.5e-7f);
    EXPECT_EQ(json["zeta"].get<std::string>(), "say \"hi\"\\\n\tdone\x01");
}

TEST_F(PrefsCommandTest, DumpShowsNonFiniteFloatsAsNullAndSaysSo) {
    Seed([](Prefs& p) {
        // JSON has no notation for NaN or infinity, so null stands in and standard error has to
        // name the keys; the exit code stays 0.
        p.SetFloat("broken", std::numeric_limits<float>::quiet_NaN());
        p.SetFloat("far", std::numeric_limits<float>::infinity());
        p.SetString("bytes", "\xff\xfe");
    });
    Result r = Run({"dump"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto json = nlohmann::json::parse(r.out);  // still valid JSON, also for invalid UTF-8
    EXPECT_TRUE(json["broken"].is_null());
    EXPECT_TRUE(json["far"].is_null());
    EXPECT_TRUE(json["bytes"].is_string());
    EXPECT_NE(r.err.find("broken"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("far"), std::string::npos) << r.err;
}

TEST_F(PrefsCommandTest, SetWritesToDiskAndGetPrintsTheValueAlone) {
    struct Case {
        std::string type, value, shown;
        PrefValue stored;
    };
    // The type argument decides, not the look of the value: "42" stored as string stays a string.
    // The int rows include both ends of the 32-bit range, and the lowest is written as a
    // subtraction because 2147483648 does not fit an int literal.
    const std::vector<Case> cases = {
        {"int", "2147483647", "2147483647", int32_t{2147483647}},
        {"int", "-2147483648", "-2147483648", int32_t{-2147483647 - 1}},
        {"int", "007", "7", int32_t{7}},
        {"float", "3", "3.0", 3.0f},
        {"float", "0.1", "0.1", 0.1f},
        {"float", "-2.5e3", "-2500.0", -2500.0f},
        {"float", "1e20", "1.0e+20", 1e20f},
        {"string", "Red Barn \"7\"", "Red Barn \"7\"", std::string("Red Barn \"7\"")},
        {"string", "", "", std::string()},
        {"string", "42", "42", std::string("42")},
    };
    // All rows share one key, so each later row also overwrites the value before it, at times with
    // another type, as when int 7 becomes float 3.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.value);
        Result set = Run({"set", "key", c.type, c.value});
        ASSERT_EQ(set.code, 0) << set.err;
        EXPECT_EQ(set.out, "");
        auto stored = Reload();
        ASSERT_EQ(stored.count("key"), 1u);
        EXPECT_TRUE(test::SameBits(stored["key"], c.stored));
        Result get = Run({"get", "key"});
        EXPECT_EQ(get.code, 0) << get.err;
        // Strings print raw, without quotes or escapes. An empty string gives a bare newline with
        // code 0, which keeps it distinct from a missing key.
        EXPECT_EQ(get.out, c.shown + "\n");
    }
}

TEST_F(PrefsCommandTest, SetKeepsOtherKeysAndReplacesTheTypeOfTheSameKey) {
    Seed([](Prefs& p) {
        p.SetInt("coins", 10);
        p.SetString("paint", "red");
    });
    ASSERT_EQ(Run({"set", "paint", "int", "3"}).code, 0);
    auto stored = Reload();
    EXPECT_TRUE(test::SameBits(stored["paint"], int32_t{3}));
    EXPECT_TRUE(test::SameBits(stored["coins"], int32_t{10}));
    // Two entries, not three: the int took the place of the string "paint".
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(PrefsCommandTest, DeleteRemovesTheKeyAndMissingKeysExitOneWithNothingOnStdout) {
    Seed([](Prefs& p) {
        p.SetInt("coins", 10);
        p.SetInt("level", 2);
    });
    Result del = Run({"delete", "coins"});
    EXPECT_EQ(del.code, 0) << del.err;
    auto stored = Reload();
    EXPECT_EQ(stored.count("coins"), 0u);
    EXPECT_EQ(stored.count("level"), 1u);

    // "Level" differs from the stored "level" only in case, so it must count as missing.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"get", "coins"}, {"delete", "coins"}, {"get", "Level"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        Result r = Run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Reload().size(), 1u);
}

TEST_F(PrefsCommandTest, ReadingAStoreThatDoesNotExistCreatesNoFile) {
    Result dump = Run({"dump"});
    EXPECT_EQ(dump.code, 0);
    EXPECT_EQ(dump.out, "{}\n");
    EXPECT_EQ(Run({"get", "coins"}).code, 1);
    EXPECT_EQ(Run({"delete", "coins"}).code, 1);
    // Has to come before the set below, which does create the file.
    EXPECT_FALSE(fs::exists(path_));

    ASSERT_EQ(Run({"set", "coins", "int", "5"}).code, 0);
    EXPECT_EQ(Run({"get", "coins"}).out, "5\n");
}

TEST_F(PrefsCommandTest, BadUsageExitsTwoWithOneLineAndLeavesTheStoreAlone) {
    Seed([](Prefs& p) { p.SetInt("coins", 10); });
    // The numbers sit just outside what fits: 2147483648 is one past the int maximum, and 1e39 is
    // beyond the largest float, about 3.4e38. The last two keys are not valid UTF-8.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"dump", "extra"},
        {"get"},
        {"get", "a", "b"},
        {"delete"},
        {"set"},
        {"set", "coins"},
        {"set", "coins", "int"},
        {"set", "coins", "int", "1", "2"},
        {"set", "coins", "bool", "1"},
        {"set", "coins", "int", "2147483648"},
        {"set", "coins", "int", "-2147483649"},
        {"set", "coins", "int", "99999999999999999999"},
        {"set", "coins", "int", "12abc"},
        {"set", "coins", "int", "1.0"},
        {"set", "coins", "int", " 5"},
        {"set", "coins", "int", ""},
        {"set", "coins", "float", "abc"},
        {"set", "coins", "float", "1.5x"},
        {"set", "coins", "float", "nan"},
        {"set", "coins", "float", "inf"},
        {"set", "coins", "float", "1e39"},
        {"set", "coins", "float", "0x1p3"},
        {"set", "coins", "float", ""},
        {"set", "co\xffins", "int", "1"},
        {"set", "\xc3", "string", "x"},
    };
    for (const auto& args : cases) {
        std::string joined;
        // The brackets keep empty arguments and leading spaces visible in a failure message.
        for (const auto& a : args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        Result r = Run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: furrow prefs"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // One check after the loop is enough: no row carries the value 10, so a write to coins would
    // show, and another key would change the size.
    auto stored = Reload();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(test::SameBits(stored["coins"], int32_t{10}));

    // A missing file name must not fall back to the default store.
    Result noFile = RunRaw({"--prefs"});
    EXPECT_EQ(noFile.code, 2);
    EXPECT_EQ(RunRaw({"--prefs", path_ + ".other", "frobnicate"}).code, 2);
    EXPECT_FALSE(fs::exists(path_ + ".other"));
}

TEST_F(PrefsCommandTest, StoreThatCannotBeCreatedExitsThree) {
    // A regular file where the store's folder should be.
    test::WriteFile(dir_.Path() + "/plain", "not a folder");
    std::ostringstream out, err;
    // The parent path is a file, so creating the store fails whatever rights the test runs with.
    int code = RunPrefsCommand(
        {"--prefs", dir_.Path() + "/plain/prefs.sqlite", "set", "a", "int", "1"}, out, err);
    EXPECT_EQ(code, 3);
    EXPECT_NE(err.str(), "");
}

// The child gets a file size cap between opening the store and writing it, like a full disk;
// it reports through its exit code: the command's own, or 100 when nothing was said on err.
TEST_F(PrefsCommandTest, FailedFlushExitsThreeAndKeepsWhatWasStored) {
    Seed([](Prefs& p) { p.SetString("name", "kept"); });
    // The limit and the ignored signal end with the child and do not touch later tests.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process; ignored, the write past the limit fails with an
        // error the command can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Room to open the store (its shared-memory index is 32 KiB) but not to write 1 MiB.
        limit.rlim_cur = std::max<rlim_t>(64 * 1024, fs::file_size(path_));
        // _exit skips the fixture's cleanup and the remaining tests, which belong to the parent.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(101);
        std::ostringstream out, err;
        int code = RunPrefsCommand(
            {"--prefs", path_, "set", "name", "string", std::string(1 << 20, 'x')}, out, err);
        if (err.str().find("could not write") == std::string::npos) _exit(100);
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // Read by the parent, which has no cap: the failed write must leave the old value whole.
    EXPECT_EQ(Run({"get", "name"}).out, "kept\n");
}

}  // namespace
}  // namespace furrow
