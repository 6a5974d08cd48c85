// The real `furrow` executable as a process: what a signal, a file-size limit or a kill does to
// the store and to the temporary folders, and where help and version flags count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_output.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/screen.h"
#include "engine/storage/sqlite_prefs.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;

// One run of the executable: standard input from a file, output to files, TMPDIR set to a
// folder of the test, an optional file-size limit.
class Process {
public:
    Process(const std::string& dir, std::vector<std::string> args, const std::string& input = "",
            rlim_t fileSizeLimit = RLIM_INFINITY)
        : out_(dir + "/out"), err_(dir + "/err") {
        std::string in = dir + "/in";
        std::ofstream(in, std::ios::binary) << input;
        // Emptied here, before the child starts, so no output of an earlier run is read as its.
        std::ofstream(out_, std::ios::trunc).close();
        std::ofstream(err_, std::ios::trunc).close();
        args.insert(args.begin(), FURROW_EXE);
        pid_ = fork();
        if (pid_ != 0) return;
        int fdIn = open(in.c_str(), O_RDONLY);
        int fdOut = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fdErr = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // No display, and the saved data and the log of `furrow play` inside the test's folder.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
        rlimit limit{fileSizeLimit, fileSizeLimit};
        if (fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ~Process() {
        if (status_ >= 0) return;
        Kill(SIGKILL);
        Wait();
    }

    pid_t Pid() const { return pid_; }
    std::string Out() const { return test::ReadFile(out_); }
    std::string Err() const { return test::ReadFile(err_); }

    // Waits until standard output holds `text` (false after 60 s or when the process ended).
    bool WaitForOutput(const std::string& text) {
        for (int i = 0; i < 6000; ++i) {
            if (Out().find(text) != std::string::npos) return true;
            if (waitpid(pid_, &status_, WNOHANG) == pid_)
                return Out().find(text) != std::string::npos;
            status_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Kill(int signal) { kill(pid_, signal); }
    // The raw wait status.
    int Wait() {
        if (status_ < 0 && waitpid(pid_, &status_, 0) != pid_) status_ = 0;
        return status_;
    }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        fs::create_directories(Tmp());
        store_ = dir_.Path() + "/prefs.sqlite";
    }
    std::string Tmp() const { return dir_.Path() + "/tmp"; }
    // Puts the test's store in place of each "STORE"; returns the arguments as one line.
    std::string WithStore(std::vector<std::string>& args) const {
        std::string joined;
        for (auto& a : args) {
            if (a == "STORE") a = store_;
            joined += a + " ";
        }
        return joined;
    }
    std::map<std::string, PrefValue> Stored() const { return Prefs(OpenSqlitePrefs(store_)).All(); }
    std::vector<std::string> TempFolders() const {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(Tmp()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test::TempDir dir_;
    std::string store_;
};

// A value written without a flush (as the level button writes the chosen level) reaches the
// file on every orderly way out: the script's end, SIGTERM, SIGINT.
TEST_F(ProcessTest, EveryOrderlyExitOfASimFlushesTheStore) {
    struct Case {
        const char* name;
        int signal;  // 0: the script just ends
        int status;  // expected exit code
    };
    for (const Case& c : {Case{"end of script", 0, 0}, Case{"SIGTERM", SIGTERM, 128 + SIGTERM},
                          Case{"SIGINT", SIGINT, 128 + SIGINT}}) {
        SCOPED_TRACE(c.name);
        fs::remove(store_);
        std::string script = "pref TruckLevelID int 3\nprint pref TruckLevelID\n";
        if (c.signal) script += "wait 100000\n";
        Process sim(dir_.Path(), {"sim", "--scene", "Splash", "--prefs", store_}, script);
        ASSERT_TRUE(sim.WaitForOutput("pref TruckLevelID = 3")) << sim.Err();
        if (c.signal) sim.Kill(c.signal);
        int status = sim.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status) << sim.Err();
        auto stored = Stored();
        ASSERT_EQ(stored.count("TruckLevelID"), 1u);
        EXPECT_EQ(std::get<int32_t>(stored["TruckLevelID"]), 3);
    }
}

// Past a file-size limit a write fails like any other write: reported, not SIGXFSZ.
TEST_F(ProcessTest, AFileSizeLimitMakesWritesFailNotTheProcess) {
    const rlim_t limit = 64 * 1024;
    // Past the limit, yet one argument the system still passes (at most 128 KiB).
    std::string big(100 * 1024, 'x');
    Process prefs(dir_.Path(), {"prefs", "--prefs", store_, "set", "Motto", "string", big}, "",
                  limit);
    int status = prefs.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(prefs.Err().find("could not write"), std::string::npos) << prefs.Err();

    fs::remove(store_);
    Process sim(dir_.Path(), {"sim", "--scene", "Splash", "--prefs", store_},
                "pref Motto string " + big + "\n", limit);
    status = sim.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << sim.Err();
    EXPECT_EQ(Stored().count("Motto"), 0u);
}

// Help and version are options only where an option may stand; inside a value they are text.
TEST_F(ProcessTest, HelpAndVersionCountOnlyWhereAnOptionStands) {
    struct Case {
        std::vector<std::string> args;
        std::string out;  // the start of standard output
    };
    const std::vector<Case> cases = {
        {{"--version"}, "furrow 0.1\n"},
        {{"prefs", "--version"}, "furrow 0.1\n"},
        {{"prefs", "--prefs", "STORE", "--version"}, "furrow 0.1\n"},
        {{"prefs", "--prefs", "STORE", "--help"}, "usage: furrow prefs"},
        {{"sim", "--help"}, "usage: furrow"},
        {{"demo", "--version"}, "furrow 0.1\n"},
        {{"prefs", "--prefs", "STORE", "set", "Motto", "string", "--version"}, ""},
        {{"prefs", "--prefs", "STORE", "set", "-h", "string", "--help"}, ""},
    };
    for (Case c : cases) {
        SCOPED_TRACE(WithStore(c.args));
        Process run(dir_.Path(), c.args);
        int status = run.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << run.Err();
        EXPECT_EQ(run.Out().substr(0, c.out.size()), c.out);
        if (c.out.empty()) {
            EXPECT_EQ(run.Out(), "");
        }
    }
    auto stored = Stored();
    EXPECT_EQ(std::get<std::string>(stored["Motto"]), "--version");
    EXPECT_EQ(std::get<std::string>(stored["-h"]), "--help");
}

// Without a display the window options are refused as needing one, and a missing value is
// named, before anything runs; `furrow play` then keeps its log in the log file.
TEST_F(ProcessTest, WithoutADisplayWindowOptionsNeedOneAndPlayLogsToItsFile) {
    struct Case {
        std::vector<std::string> args;
        std::string err;  // a part of standard error
    };
    const std::vector<Case> cases = {
        {{"--fullscreen", "--prefs", "STORE"}, "furrow: --fullscreen needs a display"},
        {{"play", "--render-scale", "50"}, "furrow: --render-scale needs a display"},
        {{"play", "--vsync", "on", "--frames", "5"}, "furrow: --vsync needs a display"},
        {{"demo", "--windowed"}, "--windowed is for furrow play in a window"},
        {{"play", "--prefs", "--dev"}, "--prefs needs a value (FILE), not the option --dev"},
        {{"demo", "--render"}, "--render needs a value (DIR)"},
        {{"sim", "--prefs", "--dev"}, "sim: --prefs needs a file"},
    };
    for (Case c : cases) {
        SCOPED_TRACE(WithStore(c.args));
        Process run(dir_.Path(), c.args, "");
        int status = run.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_NE(run.Err().find(c.err), std::string::npos) << run.Err();
        EXPECT_EQ(run.Err().find("unknown option"), std::string::npos);
        EXPECT_EQ(run.Out(), "");
    }
    EXPECT_FALSE(fs::exists(store_));

    Process play(dir_.Path(), {"play", "--prefs", store_});
    int status = play.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << play.Err();
    EXPECT_NE(play.Out().find("scene: Garage"), std::string::npos) << play.Out();
    EXPECT_EQ(play.Out().find("log: "), std::string::npos) << play.Out();
    EXPECT_TRUE(fs::exists(dir_.Path() + "/state/furrow/furrow.log"));
}

// A sim with --prefs makes no temporary folder; one without makes it, removes it at its end,
// and the folder a killed run left is removed by the next run.
TEST_F(ProcessTest, SimTemporaryFoldersAreMadeOnlyWhenNeededAndNeverPileUp) {
    {
        Process withStore(dir_.Path(), {"sim", "--scene", "Splash", "--prefs", store_},
                          "print scene\nwait 100000\n");
        ASSERT_TRUE(withStore.WaitForOutput("scene = Splash"));
        EXPECT_TRUE(TempFolders().empty());
        withStore.Kill(SIGKILL);
        withStore.Wait();
    }
    pid_t killedPid = 0;
    {
        Process killed(dir_.Path(), {"sim", "--scene", "Splash"}, "print scene\nwait 100000\n");
        ASSERT_TRUE(killed.WaitForOutput("scene = Splash"));
        killedPid = killed.Pid();
        killed.Kill(SIGKILL);
        killed.Wait();
    }
    std::vector<std::string> left = TempFolders();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("furrow-sim-" + std::to_string(killedPid) + "-", 0), 0u) << left[0];

    // Folders of live processes stay, whoever they are; an old unnamed one goes after a day.
    std::string live = Tmp() + "/furrow-sim-" + std::to_string(getpid()) + "-live00";
    std::string oldUnnamed = Tmp() + "/furrow-sim-Ab12Cd";
    std::string freshUnnamed = Tmp() + "/furrow-sim-Ef34Gh";
    std::string other = Tmp() + "/furrow-simulator";
    for (const std::string& d : {live, oldUnnamed, freshUnnamed, other}) fs::create_directories(d);
    fs::last_write_time(oldUnnamed, fs::file_time_type::clock::now() - std::chrono::hours(25));

    Process next(dir_.Path(), {"sim", "--scene", "Splash"}, "print scene\n");
    int status = next.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << next.Err();
    left = TempFolders();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"furrow-sim-" + std::to_string(getpid()) + "-live00",
                                              "furrow-sim-Ef34Gh", "furrow-simulator"}));
}

TEST(Screenshots, GoBesideTheStoreOrInTheCurrentFolderNeverAnEmptyPath) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"prefs.sqlite", "."},
        {"", "."},
        {"saves/prefs.sqlite", "saves"},
        {"/home/p/.local/share/furrow/prefs.sqlite", "/home/p/.local/share/furrow"},
        {"/prefs.sqlite", "/"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(ScreenshotFolder(path), folder) << path;
}

TEST(OpenUrl, AnAddressTooLongForTheOpenerIsRefusedAsTooLong) {
    test::LogCapture log;
    Application::SetUrlOpener(nullptr);
    EXPECT_FALSE(Application::OpenURL("https://example.org/?q=" + std::string(200 * 1024, 'a')));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find("too long"), std::string::npos) << log.lines[0].text;
    EXPECT_EQ(log.lines[0].text.find("No program"), std::string::npos);
}

}  // namespace
}  // namespace furrow
