// `furrow sim` scripts of arbitrary bytes run by the real runner on the splash scene: targets,
// fields, operations and values as a script names them. Commands that run frames for a while are
// cut to one frame, so every input ends quickly; the rest run as written.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim.h"
#include "app/sim_script.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace furrow;
    static bool ready = (fuzz::SilenceLog(), true);
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string script;
    int lines = 0;
    for (size_t start = 0; start <= text.size() && lines < 64; ++lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words;
        std::string error;
        if (SplitSimLine(line, words, error) && !words.empty()) {
            const std::string& command = words[0];
            if (command == "wait" || command == "frames" || command == "hold" ||
                command == "until" || command == "ad" || command == "autopilot" ||
                command == "shot")
                line = "frames 1";
        }
        script += line + "\n";
    }
    fuzz::ClearScratch();
    std::string path = fuzz::ScratchDir() + "/script.sim";
    fuzz::WriteFile(path, script.data(), script.size());
    std::ostringstream out, err;
    int code = RunSim({"--scene", "Splash", "--ads", "none", "--prefs",
                       fuzz::ScratchDir() + "/prefs.sqlite", path},
                      out, err);
    if (code != 0 && code != 2) __builtin_trap();
    return 0;
}
