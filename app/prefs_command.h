// `furrow prefs`: inspect and edit a settings store from the command line.
//
// `args` are the words after `furrow prefs`:
//   [--prefs FILE] dump | get KEY | set KEY int|float|string VALUE | delete KEY
// FILE defaults to DefaultPrefsPath(). `dump` writes one JSON object on one line, keys sorted,
// floats always with a decimal point (NaN and infinities as null, with a note on `err`). `get`
// writes the value alone: strings as their raw text, numbers as in `dump`. `set` and `delete`
// flush before returning. Reading commands never create a store file.
//
// Exit codes: 0 done; 1 the key is not stored (`get`, `delete`; nothing on `out`); 2 bad usage
// (one line on `err`, the store is not touched); 3 the store could not be opened or written.
// Log lines written meanwhile (a damaged file moved aside, a failed flush) also go to `err`.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace furrow {

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace furrow
