// `furrow prefs` arguments of arbitrary bytes (words split at NUL bytes) against a store in the
// scratch folder: every word list ends in an exit code, never a throw or an exit.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/prefs_command.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace furrow;
    static bool ready = (fuzz::SilenceLog(), true);
    (void)ready;
    // The store is kept between inputs (a set, then a get); it starts over now and then.
    static int runs = 0;
    if (++runs % 1000 == 0) fuzz::ClearScratch();
    std::vector<std::string> args{"--prefs", fuzz::ScratchDir() + "/prefs.sqlite"};
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size() && args.size() < 12) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::ostringstream out, err;
    int code = RunPrefsCommand(args, out, err);
    if (code < 0 || code > 3) __builtin_trap();
    return 0;
}
