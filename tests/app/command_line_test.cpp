// The command line of `furrow play` and `furrow demo`, the help text against the README, and the
// log file of `furrow play`.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace furrow {
namespace {

// Checks what the command line accepts, refuses, prints and logs. Argument lists go through
// ParsePlayOptions, which here returns -1 for an accepted list and 2 for a refused one. The help
// text is printed into a string and used twice: its option rows are fed back to the parser, and
// the whole is compared with the README on disk. The log tests point XDG_STATE_HOME at a temporary
// folder and capture both standard streams around the life of a PlayLog, then read the streams and
// the file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Help() {
    std::ostringstream out;
    PrintUsage(out);
    return out.str();
}

TEST(RenderScale, IsAFactorUpToTwoAndAPercentageAboveOrWithASign) {
    struct Case {
        const char* text;
        bool ok;
        float scale;
    };
    // A bare number up to 2 is the factor itself and a larger one is a percentage, so "2" and
    // "200" both give 2, while "1" and "100" both give 1. A percent sign forces the second
    // reading: "150%" gives 1.5. The result must stay above 0 and at most 2, so "201", which would
    // be 2.01, is refused.
    const Case cases[] = {
        {"50", true, 0.5f}, {"50%", true, 0.5f}, {"0.5", true, 0.5f},  {"1", true, 1},
        {"2", true, 2},     {"200", true, 2},    {"150%", true, 1.5f}, {"100", true, 1},
        {"0", false, 0},    {"0%", false, 0},    {"201", false, 0},    {"250%", false, 0},
        {"-1", false, 0},   {"", false, 0},      {"%", false, 0},      {"abc", false, 0},
        {"nan", false, 0},  {"1e2", false, 0},   {"50 %", false, 0},   {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted text can give -1, so finding it afterwards shows that the output was left
        // alone.
        float scale = -1;
        EXPECT_EQ(ParseRenderScale(c.text, scale), c.ok);
        EXPECT_NEAR(scale, c.ok ? c.scale : -1, 1e-6f);  // a refused value changes nothing
    }
}

TEST(PlayOptions, BadOrMissingValuesAreNamedAndNeverSwallowTheNextOption) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // a part of the message on err
    };
    // The first seven rows lack a value, either because the list ends or because another option
    // follows; the next five have a value of the wrong form. "-5" belongs to the second kind: it
    // is taken as the value of --ad-interval and then refused, not mistaken for an option.
    const Case cases[] = {
        {{"--prefs"}, "--prefs needs a value (FILE)"},
        {{"--prefs", "--dev"}, "--prefs needs a value (FILE), not the option --dev"},
        {{"--resolution", "--fullscreen"}, "--resolution needs a value (WxH)"},
        {{"--render-scale"}, "--render-scale needs a value"},
        {{"--vsync", "--verbose"}, "--vsync needs a value"},
        {{"--frames", "--dev"}, "--frames needs a value"},
        {{"--ad-interval"}, "--ad-interval needs a value (seconds)"},
        {{"--render-scale", "300"}, "a factor in (0, 2] such as 0.5, or a percentage up to 200"},
        {{"--resolution", "1280"}, "--resolution wants WxH"},
        {{"--vsync", "sometimes"}, "--vsync wants off, on or adaptive"},
        {{"--frames", "1.5"}, "--frames wants a whole number"},
        {{"--ad-interval", "-5"}, "--ad-interval wants seconds"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        PlayOptions options;
        std::ostringstream out, err;
        EXPECT_EQ(ParsePlayOptions(c.args, options, out, err), 2);
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty());
        // For "--prefs --dev" this would hold "--dev" if the parser took the next word unseen.
        EXPECT_TRUE(options.prefsPath.empty());
    }
}

TEST(PlayOptions, ValuesLandAndTheFirstWindowOptionIsNamed) {
    PlayOptions o;
    std::ostringstream out, err;
    // The lone "-" must pass as a value although it begins like an option.
    ASSERT_EQ(ParsePlayOptions({"--prefs", "-", "--render-scale", "50", "--fullscreen", "--vsync",
                                "off", "--ad-interval", "0", "--verbose", "--dev", "--frames", "3",
                                "--resolution", "640x480"},
                               o, out, err),
              -1)
        << err.str();
    EXPECT_EQ(o.prefsPath, "-");
    EXPECT_FLOAT_EQ(o.renderScale, 0.5f);
    // --fullscreen, --vsync and --resolution come later in the list and must not replace the first
    // name.
    EXPECT_EQ(o.windowFlag, "--render-scale");
    EXPECT_TRUE(o.window.fullScreen);
    EXPECT_EQ(o.window.vsync, VsyncMode::Off);
    // Zero is a valid interval, distinct from the negative number that stands for an option not
    // given.
    EXPECT_EQ(o.adInterval, 0);
    EXPECT_TRUE(o.verbose && o.developerMode);
    EXPECT_EQ(o.maxFrames, 3);
    EXPECT_EQ(o.window.renderWidth, 640);
    EXPECT_EQ(o.window.renderHeight, 480);

    PlayOptions bare;
    ASSERT_EQ(ParsePlayOptions({"--prefs", "p", "--render", "dir"}, bare, out, err), -1);
    EXPECT_TRUE(bare.windowFlag.empty());  // nothing that needs a window
    EXPECT_LT(bare.adInterval, 0);         // the ads keep their default
}

// Every option the help lists under play is one the parser knows, and the README shows the help
// as it is.
TEST(Help, ListsPlayOptionsTheParserKnowsAndMatchesTheReadme) {
    const std::string help = Help();
    const size_t play = help.find("options of play:");
    // If the heading is missing, this search also finds nothing, and the check below stops the
    // test before substr could throw.
    const size_t end = help.find("\n\n", play);
    ASSERT_NE(play, std::string::npos);
    std::istringstream section(help.substr(play, end - play));
    int seen = 0;
    for (std::string line; std::getline(section, line);) {
        // Only rows indented by exactly two spaces before the dashes are options; the heading and
        // continuation lines are passed over.
        if (!line.starts_with("  --")) continue;
        // "  --name VALUE   what it does": the option, then its value's kind if it has one.
        std::istringstream words(line.substr(0, line.find("   ")));
        // The row was cut at its first run of three spaces, which the two leading ones cannot
        // form. An option without a value therefore leaves the second word empty and is parsed
        // alone.
        std::string name, value;
        words >> name >> value;
        std::vector<std::string> args{name};
        // A value of the kind the help names.
        if (value == "WxH")
            args.push_back("640x480");
        else if (value == "off|on|adaptive")
            args.push_back("on");
        else if (value == "P" || value == "N" || value == "S")
            args.push_back("50");
        else if (!value.empty())
            args.push_back("x");
        SCOPED_TRACE(name);
        PlayOptions o;
        std::ostringstream out, err;
        EXPECT_EQ(ParsePlayOptions(args, o, out, err), -1) << err.str();
        ++seen;
    }
    // Guards against rows the loop silently skipped, so it changes whenever an option is added to
    // or removed from the help.
    EXPECT_EQ(seen, 11);
    for (const char* word : {"play", "sim [SCRIPT]", "demo", "prefs [--prefs FILE]", "bench",
                             "--help", "--version", "controls:", "Escape", "F12"})
        EXPECT_NE(help.find(word), std::string::npos) << word;

    const std::string readme = ReadAll(std::string(FURROW_TEST_DIR) + "/../README.md");
    const std::string marker =
        "`furrow --help` prints this (a test keeps the two the same):\n\n```\n";
    const size_t at = readme.find(marker);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + marker.size();
    // The closing fence starts right after the help's last newline, so that newline is part of the
    // comparison.
    EXPECT_EQ(readme.substr(from, readme.find("```\n", from) - from), help);
    // And each row of the README's controls table is in the help's controls.
    std::istringstream table(readme.substr(readme.find("## Controls")));
    int rows = 0;
    // Until a row has been counted, lines outside the table are skipped; after that, the first
    // line without a leading bar ends the loop.
    for (std::string line; std::getline(table, line) && (rows == 0 || line.starts_with("|"));) {
        if (!line.starts_with("| ") || line.starts_with("| input")) continue;
        // The first cell without its bar and spaces: in a row "| W / S | drive |" the next " |" is
        // at 7, so 5 characters from position 2 give "W / S".
        const std::string input = line.substr(2, line.find(" |") - 2);
        EXPECT_NE(help.find("\n  " + input + " "), std::string::npos) << input;
        ++rows;
    }
    EXPECT_GE(rows, 11);
}

// Chatter goes to the log file only; --verbose adds standard output; errors reach standard
// error too. The previous run's file is kept.
TEST(PlayLog, WritesTheFileUnderXdgStateHomeAndStdoutOnlyWhenVerbose) {
    test::TempDir dir;
    test::ScopedEnv state("XDG_STATE_HOME");
    state.Set(dir.Path().c_str());
    const std::string file = dir.Path() + "/furrow/furrow.log";
    // ReadAll gives an empty string for a file it cannot open, so a wrong path is caught here
    // rather than as missing text later.
    ASSERT_EQ(DefaultLogPath(), file);
    const char* chatter =
        "Interstitial closed. Now running post-ad logic inside Mediation_Manager.";
    // Both passes write to the same path, so the second one moves the quiet run's file aside for
    // the last check.
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            // The inner block ends the log's life before the file is read and before the message
            // that must reach no sink.
            PlayLog log(verbose);
            Log::Info(chatter);
            Log::Error("the store cannot be written");
        }
        Log::Info("after the run");  // the sinks are gone with it
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string written = ReadAll(file);
        EXPECT_NE(written.find(std::string(" ") + chatter + "\n"), std::string::npos) << written;
        EXPECT_NE(written.find(" error: the store cannot be written\n"), std::string::npos);
        EXPECT_EQ(written.find("after the run"), std::string::npos);
        EXPECT_EQ(out.find(chatter) != std::string::npos, verbose) << out;
        EXPECT_NE(err.find("the store cannot be written"), std::string::npos) << err;
        EXPECT_EQ(err.find(chatter), std::string::npos);
    }
    EXPECT_NE(ReadAll(file + ".old").find(chatter), std::string::npos);
}

TEST(PlayLog, AnUnwritableLogFolderFallsBackToStandardOutput) {
    test::TempDir dir;
    // A plain file with the folder's name makes creating the folder fail whatever rights the test
    // runs with.
    std::ofstream(dir.Path() + "/furrow") << "a file where the folder should be";
    test::ScopedEnv state("XDG_STATE_HOME");
    state.Set(dir.Path().c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // Not verbose, so the message can reach standard output only through the fallback.
        PlayLog log(false);
        Log::Info("still seen");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write the log"), std::string::npos) << err;
    EXPECT_NE(out.find("log: still seen"), std::string::npos) << out;
}

}  // namespace
}  // namespace furrow
