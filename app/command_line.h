// What every mode of the `furrow` executable shares on its command line: the usage text, the
// version, and the help and version flags. A flag counts only where an option may stand, so
// `furrow prefs set Motto string --version` stores the text "--version".
#pragma once
#include <ostream>
#include <string>

namespace furrow {

void PrintUsage(std::ostream& out);
// --help / -h print the usage, --version the version, to `out`; true when `arg` was one of them.
bool PrintInfoFlag(const std::string& arg, std::ostream& out);

}  // namespace furrow
