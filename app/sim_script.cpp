/*
 * Splits a scenario line into words and converts single words to JSON, text or numbers.
 * SplitSimLine leaves quotes and escapes in place, so the converters can tell "5" from 5. The two
 * number parsers change their output only on success.
 */
#include "app/sim_script.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/scene_file.h"

namespace furrow {

bool SplitSimLine(const std::string& raw, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string line = raw;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) {
            line.resize(i);
            break;
        }
    }
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        if (line[i] == '"') {
            j = i + 1;
            while (j < line.size() && line[j] != '"') {
                // Steps over the escaped character, so \" does not end the word.
                if (line[j] == '\\' && j + 1 < line.size()) ++j;
                ++j;
            }
            if (j >= line.size()) {
                error = "unterminated string";
                return false;
            }
            ++j;
        } else {
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        }
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    return true;
}

// 5 gives a number and none gives null; a word that is not JSON, such as Car, becomes a string.
Json ParseSimValue(const std::string& word) {
    if (word == "none") return nullptr;
    try {
        return Json::parse(word);
    } catch (const Json::exception&) {
        // Not JSON (or a number past a double's range): the word as it stands.
        return word;
    }
}

bool DecodeSimText(const std::string& word, std::string& out, std::string& error) {
    if (word.size() < 2 || word.front() != '"') {
        out = word;
        return true;
    }
    try {
        Json value = Json::parse(word);
        if (value.is_string()) {
            out = value.get<std::string>();
            return true;
        }
        error = word + " is not one quoted string";
    } catch (const Json::exception& e) {
        error = word + " is not a valid quoted string (" + JsonErrorReason(e) + ")";
    }
    return false;
}

bool ParseSimInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise look like
    // a new one. The end check below refuses "12x".
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || errno || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseSimFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(s.c_str(), &end);
    // strtof accepts "inf" and "nan" as numbers; isfinite turns them away.
    if (end != s.c_str() + s.size() || errno || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace furrow
