#include "app/command_line.h"

namespace furrow {

void PrintUsage(std::ostream& out) {
    out << "usage: furrow [play] [--windowed|--fullscreen] [--resolution WxH] [--render-scale P] "
           "[--vsync off|on|adaptive]\n"
           "                    [--prefs FILE] [--dev]\n"
           "       furrow sim [--scene NAME] [--prefs FILE] [--ads ready|none] [--date YYYYMMDD] "
           "[--fps N]\n"
           "                  [--screen WxH] [--render DIR] [--dev] [SCRIPT]\n"
           "       furrow demo\n"
           "       furrow prefs [--prefs FILE] dump | get KEY | set KEY int|float|string VALUE | "
           "delete KEY\n"
           "       furrow bench [--benchmark_filter=REGEX] [other benchmark options]\n"
           "       furrow --help | --version\n";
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

}  // namespace furrow
