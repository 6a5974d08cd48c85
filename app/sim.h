// `furrow sim [options] [SCRIPT]`: the headless scenario runner (same engine and physics as the
// game). Reads SCRIPT (or standard input), writes one line per log line, scene change and print
// to `out`; a bad command or option stops with exit code 2 and "sim: line N: why" on `err`.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace furrow {

int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace furrow
