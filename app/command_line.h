// What every mode of the `furrow` executable shares on its command line: the usage text, the
// version, the help and version flags, and the options of `furrow play` and `furrow demo`. A flag
// counts only where an option may stand, so `furrow prefs set Motto string --version` stores the
// text "--version".
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/window.h"

namespace furrow {

// Every command and option with a line each, then the controls.
void PrintUsage(std::ostream& out);
// --help / -h print the usage, --version the version, to `out`; true when `arg` was one of them.
bool PrintInfoFlag(const std::string& arg, std::ostream& out);

// The value of the option at args[i]: the next argument, unless there is none or it is another
// option ("--dev"), so a missing value never swallows the next option. Advances i past the value.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value);

// --render-scale: a factor in (0, 2] ("0.5"), or a percentage of the window up to 200 ("50" or
// "50%"; a bare number above 2 is a percentage).
bool ParseRenderScale(std::string text, float& scale);

struct PlayOptions {
    WindowOptions window;  // --windowed / --fullscreen, --resolution, --vsync
    float renderScale = 1;
    long maxFrames = -1;     // --frames N: stop after N frames (for checks); -1 runs on
    std::string prefsPath;   // empty: the default store
    std::string renderDir;   // --render DIR (without a window only)
    std::string windowFlag;  // the first option given that only a window can use
    bool developerMode = false;
    bool verbose = false;   // log lines on standard output too
    float adInterval = -1;  // --ad-interval S; < 0 keeps the ads' default
};

// Parses the options of `furrow play` and `furrow demo`. Returns -1 to go on, or the exit code:
// 0 after --help / --version (printed to `out`), 2 after a bad option (told on `err`).
int ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& options, std::ostream& out,
                     std::ostream& err);

// The log file of `furrow play`: $XDG_STATE_HOME/furrow/furrow.log (by default
// ~/.local/state/furrow/furrow.log).
std::string DefaultLogPath();

// Where `furrow play` writes its log: the log file and, with `verbose`, standard output; errors
// also reach standard error. Removes its sinks when it goes.
class PlayLog {
public:
    explicit PlayLog(bool verbose);
    ~PlayLog();
    PlayLog(const PlayLog&) = delete;
    PlayLog& operator=(const PlayLog&) = delete;

private:
    std::vector<int> sinks_;
};

}  // namespace furrow
