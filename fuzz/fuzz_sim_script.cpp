// `furrow sim` script text of arbitrary bytes through the script parser: every line split into
// words, every word read as a value, a quoted text and a number, as the runner does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/sim_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace furrow;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string error;
        if (SplitSimLine(text.substr(start, end - start), words, error)) {
            for (const std::string& word : words) {
                Json value = ParseSimValue(word);
                (void)FormatJsonForError(value);
                (void)value.dump(-1, ' ', false, Json::error_handler_t::replace);
                std::string decoded;
                if (DecodeSimText(word, decoded, error)) (void)QuoteString(decoded);
                int i = 0;
                float f = 0;
                (void)ParseSimInt(word, i);
                (void)ParseSimFloat(word, f);
            }
        } else if (error.empty()) {
            __builtin_trap();  // a refused line always says why
        }
        start = end + 1;
    }
    return 0;
}
