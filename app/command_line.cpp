/*
 * Turns command-line text into settings and decides where the log goes. ParsePlayOptions walks the
 * arguments once: PrintInfoFlag sees each option first, then TakeValue fetches a value and moves
 * the shared index, and a parser checks it before it lands in PlayOptions. The parsers defined
 * here write their result only on success and otherwise return false, which leaves the wording of
 * the error to the caller. PlayLog stands apart: it registers log sinks when built and removes
 * them when destroyed.
 */
#include "app/command_line.h"

#include <cstdlib>
#include <iostream>

#include "core/log.h"
#include "engine/storage/sqlite_prefs.h"

namespace furrow {

// README's "Command line" section shows this text as it is; a test keeps the two the same.
void PrintUsage(std::ostream& out) {
    out << R"(usage: furrow [COMMAND] [OPTION...]

commands:
  play                      the game in a window (the default; headless without a display)
  sim [SCRIPT]              runs a scenario script (a file, or standard input) without a window
  demo                      the game plays itself and reports each step
  prefs [--prefs FILE] dump | get KEY | set KEY int|float|string VALUE | delete KEY
                            inspect and edit the saved data
  author powerlines SCENE [--check]
                            builds the stored power-line meshes the scene references
                            (--check: compares them with a fresh build, writes nothing)
  replay FILE [--render DIR] [--verify]
                            plays a recorded level drive (the replays are kept in
                            $XDG_DATA_HOME/furrow/replays/)
  bench [--benchmark_filter=REGEX]
                            the benchmarks
  --help, -h                this text
  --version                 the version

options of play:
  --windowed                in a window (the default)
  --fullscreen              full screen
  --resolution WxH          render size, scaled to the window as a phone does
  --render-scale P          render size against the window: a factor in (0, 2] (0.5) or a
                            percentage up to 200 (50 or 50%)
  --vsync off|on|adaptive   wait for the display's refresh (default on)
  --frames N                stop after N frames (for checks)
  --prefs FILE              the saved data (default $XDG_DATA_HOME/furrow/prefs.sqlite)
  --ad-interval S           at least S seconds of play between two interstitial ads (default
                            180; 0 for no limit)
  --verbose                 the log on standard output too (it always goes to
                            $XDG_STATE_HOME/furrow/furrow.log)
  --dev                     developer mode: H deletes the saved data, E adds 14000 coins
  --render DIR              without a display: a picture of each step

options of demo:
  --render DIR              a picture of each step
  --prefs FILE              the saved data (default a store in memory)
  --dev                     developer mode

options of sim:
  --scene NAME              first scene (default the splash scene)
  --prefs FILE              the saved data (default a fresh store in a temporary folder)
  --ads ready|none          every ad available at once / never available
  --date YYYYMMDD           the local date the game sees
  --fps N                   frames per second (default 60)
  --screen WxH              native screen size (default 1080x2340)
  --render DIR              offscreen rendering; `shot NAME` writes DIR/NAME.png
  --record FILE             the replay of the last level drive also goes to FILE
  --dev                     developer mode

options of replay:
  --verify                  plays it again and compares the result with the recorded one
                            (exit 0 equal, 1 with the first difference)
  --render DIR              offscreen rendering: a picture every five seconds and at the end

controls:
  Escape                    back / quit panel; pause and resume in levels; closes an ad
  W / S or Up / Down        throttle / brake (in levels)
  A / D or Left / Right     steer (in levels)
  Space                     handbrake (in levels)
  R                         reset (in levels): back upright at the start; counts as a bump
  C                         next view (in levels)
  B (held)                  look back (in levels)
  P                         plough on / off (in levels with a plough)
  H                         horn (in levels, not in developer mode)
  F6                        free-flying view on / off (in levels, developer mode):
                            W A S D, E up, Q down, left Shift faster, mouse turns
  mouse drag, touch drag    orbit the chase and hood views; in the garage, the view round the tractor
  mouse wheel, two-finger pinch  in the garage, the view nearer or farther
  Left / Right, wheel, swipe  the level list's pages
  mouse, touch              press buttons and the on-screen controls
  F11                       full screen on / off
  F3                        frame rate
  F12                       screenshot
)";
}

bool PrintInfoFlag(const std::string& arg, std::ostream& out) {
    if (arg == "--help" || arg == "-h") {
        PrintUsage(out);
        return true;
    }
    if (arg == "--version") {
        out << "furrow 0.1\n";
        return true;
    }
    return false;
}

// On success i rests on the value, so the caller's ++i reaches the next option. On failure neither
// i nor value changes: {"--frames", "--dev"} with i = 0 returns false and i stays 0. Only a
// leading "--" marks an option, so "-5" is taken as a value and left to the option's own check.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value) {
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
    value = args[++i];
    return true;
}

bool ParseRenderScale(std::string text, float& scale) {
    bool percent = !text.empty() && text.back() == '%';
    if (percent) text.pop_back();
    // Only digits and dots pass, which keeps out the signs, exponents, spaces and words such as
    // "inf" that strtof would accept. A lone "%" is empty by now and fails too.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // strtof stops at the second dot of "1.2.3" and converts nothing in ".", so both leave end
    // short of the terminator.
    if (*end != '\0') return false;
    // A bare number above the largest factor can only be a percentage.
    if (percent || v > 2) v /= 100;
    // "50" and "50%" both arrive as 0.5, "2" stays a factor of 2, "2%" is 0.02, and "201" is 2.01
    // and fails. Zero fails as well, and so does a number so long that it overflows to infinity.
    if (!(v > 0 && v <= 2)) return false;
    scale = v;
    return true;
}

namespace {

bool ParseSize(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    long a = std::strtol(text.c_str(), &end, 10);
    // The first number must end exactly at the x. In "x720" it does, since nothing is converted,
    // but a is then 0 and the range test below refuses it; "1280x" fails the same way through b.
    if (end != text.c_str() + x) return false;
    long b = std::strtol(text.c_str() + x + 1, &end, 10);
    // The test of *end refuses trailing text, as in "1280x720x2". strtol clamps an overflowing
    // number to the limits of long, so the bounds catch that too, and the casts to int lose
    // nothing.
    if (*end != '\0' || a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool ParseNumber(const std::string& text, double low, double high, double& out) {
    // For an empty text strtod would leave end at the terminator and return 0, which would pass
    // wherever low is 0.
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The negated range test also refuses "nan", which strtod accepts, because comparisons with it
    // are false.
    if (*end != '\0' || !(v >= low && v <= high)) return false;
    out = v;
    return true;
}

}  // namespace

// The first error or help flag ends the parse: "--help --bogus" returns 0, "--bogus --help"
// returns 2. A repeated option overwrites its earlier value. After a return other than -1, o may
// already hold the options that came before the stop.
int ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& o, std::ostream& out,
                     std::ostream& err) {
    auto bad = [&](const std::string& why) {
        err << "furrow: " << why << "\n";
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // Called right after TakeValue has failed, while i still points at the option. If another
        // argument follows, it must start with "--", or it would have been taken, so the message
        // can call it an option.
        auto needs = [&](const char* what) {
            return bad(a + " needs a value (" + what + ")" +
                       (i + 1 < args.size() ? ", not the option " + args[i + 1] : ""));
        };
        // Later calls leave windowFlag alone: "--vsync on --fullscreen" keeps "--vsync".
        auto window = [&] {
            if (o.windowFlag.empty()) o.windowFlag = a;
        };
        if (PrintInfoFlag(a, out)) {
            return 0;
        } else if (a == "--windowed" || a == "--fullscreen") {
            window();
            o.window.fullScreen = a == "--fullscreen";
        } else if (a == "--resolution") {
            window();
            if (!TakeValue(args, i, v)) return needs("WxH");
            if (!ParseSize(v, o.window.renderWidth, o.window.renderHeight))
                return bad("--resolution wants WxH, e.g. 1280x720, not \"" + v + "\"");
        } else if (a == "--render-scale") {
            window();
            if (!TakeValue(args, i, v)) return needs("a factor or a percentage");
            if (!ParseRenderScale(v, o.renderScale))
                return bad(
                    "--render-scale wants a factor in (0, 2] such as 0.5, or a percentage up to "
                    "200 such as 50 or 50%, not \"" +
                    v + "\"");
        } else if (a == "--vsync") {
            window();
            if (!TakeValue(args, i, v)) return needs("off, on or adaptive");
            if (!ParseVsyncMode(v, o.window.vsync))
                return bad("--vsync wants off, on or adaptive, not \"" + v + "\"");
        } else if (a == "--frames") {
            window();
            double n = 0;
            if (!TakeValue(args, i, v)) return needs("a number of frames");
            // The range test comes first, so n fits a long before it is cast. "2.5" is cut to 2
            // and no longer equals n, while "1e3" passes as 1000.
            if (!ParseNumber(v, 0, 1e9, n) || n != static_cast<long>(n))
                return bad("--frames wants a whole number of frames, not \"" + v + "\"");
            o.maxFrames = static_cast<long>(n);
        } else if (a == "--prefs") {
            if (!TakeValue(args, i, o.prefsPath)) return needs("FILE");
        } else if (a == "--render") {
            if (!TakeValue(args, i, o.renderDir)) return needs("DIR");
        } else if (a == "--ad-interval") {
            double s = 0;
            if (!TakeValue(args, i, v)) return needs("seconds");
            if (!ParseNumber(v, 0, 86400, s))
                return bad("--ad-interval wants seconds from 0 to 86400, not \"" + v + "\"");
            o.adInterval = static_cast<float>(s);
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--dev") {
            o.developerMode = true;
        } else {
            err << "furrow: unknown option " << a << "\n";
            PrintUsage(err);
            return 2;
        }
    }
    return -1;
}

std::string DefaultLogPath() {
    return XdgFolder("XDG_STATE_HOME", ".local/state") + "/furrow/furrow.log";
}

PlayLog::PlayLog(bool verbose) {
    std::string path = DefaultLogPath();
    std::string error;
    // An id of 0 is taken as failure. The warning then goes straight to standard error, as this
    // object has no sink yet, and verbose is forced on so that the log still ends up somewhere.
    if (int file = Log::AddFileSink(path, error)) {
        sinks_.push_back(file);
    } else {
        std::cerr << "furrow: cannot write the log " << path << " (" << error
                  << "); it goes to standard output\n";
        verbose = true;
    }
    if (verbose) {
        sinks_.push_back(Log::AddSink(
            [](LogLevel, std::string_view text) { std::cout << "log: " << text << "\n"; }));
    }
    // Added whatever verbose says, so with verbose an error shows on both standard output and
    // standard error.
    sinks_.push_back(Log::AddSink([](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) std::cerr << "furrow: " << text << "\n";
    }));
}

PlayLog::~PlayLog() {
    for (int id : sinks_) Log::RemoveSink(id);
}

}  // namespace furrow
