#include "app/prefs_command.h"

#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "core/prefs.h"
#include "core/reflection.h"
#include "engine/storage/sqlite_prefs.h"

namespace furrow {
namespace {

constexpr const char* kUsage =
    "usage: furrow prefs [--prefs FILE] dump | get KEY | set KEY int|float|string VALUE | "
    "delete KEY";

enum ExitCode { kDone = 0, kMissingKey = 1, kBadUsage = 2, kStoreFailed = 3 };

int BadUsage(std::ostream& err, const std::string& why) {
    err << "prefs: " << why << "; " << kUsage << "\n";
    return kBadUsage;
}

// Strict decimal: optional '-', digits, nothing else, inside int32_t.
std::optional<int32_t> ParseInt(std::string_view text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Decimal or scientific notation with a finite float value; no hex, no nan/inf, no junk.
std::optional<float> ParseFloat(std::string_view text) {
    float value = 0.0f;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// FormatFloat leaves "1e+20" without a decimal point; JSON readers would take that back as an
// integer-valued number, so the point goes in before the exponent.
std::string FloatText(float value) {
    std::string text = FormatFloat(value);
    size_t exponent = text.find_first_of("eE");
    if (exponent != std::string::npos && text.find('.') == std::string::npos)
        text.insert(exponent, ".0");
    return text;
}

// Stored strings may hold any bytes; invalid UTF-8 shows as U+FFFD rather than failing the dump.
std::string JsonString(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool IsUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Numbers as JSON; NaN and infinities have no JSON form, so they print as null with a note.
std::string NumberText(const std::string& key, const PrefValue& value, std::ostream& err) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    float f = std::get<float>(value);
    if (std::isfinite(f)) return FloatText(f);
    err << "prefs: " << key << " holds " << FormatFloat(f) << ", shown as null\n";
    return "null";
}

std::string DumpText(const Prefs& prefs, std::ostream& err) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : prefs.All()) {
        text += first ? "" : ", ";
        first = false;
        text += JsonString(key) + ": ";
        const std::string* s = std::get_if<std::string>(&value);
        text += s ? JsonString(*s) : NumberText(key, value, err);
    }
    return text + "}";
}

// Sends log lines to `err` while it exists, so a command line user sees them where errors go.
class LogToStream {
public:
    explicit LogToStream(std::ostream& err)
        : id_(Log::AddSink([&err](LogLevel, std::string_view text) { err << text << "\n"; })) {}
    ~LogToStream() { Log::RemoveSink(id_); }
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    int id_;
};

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string path;
    size_t next = 0;
    // Options stand only before the command; after it every word is a key or a value.
    auto info = [&](const std::string& word) {
        if (word != "--help" && word != "-h" && word != "help") return PrintInfoFlag(word, out);
        out << kUsage << "\n";
        return true;
    };
    if (next < args.size() && info(args[next])) return kDone;
    if (next < args.size() && args[next] == "--prefs") {
        if (next + 1 >= args.size()) return BadUsage(err, "--prefs needs a file");
        path = args[next + 1];
        next += 2;
    }
    if (next >= args.size()) return BadUsage(err, "missing command");
    const std::string& command = args[next];
    std::vector<std::string> words(args.begin() + static_cast<std::ptrdiff_t>(next) + 1,
                                   args.end());

    // Every word is checked before the store is opened, so bad usage never touches a file.
    PrefValue newValue;
    if (command == "dump") {
        if (!words.empty()) return BadUsage(err, "dump takes no arguments");
    } else if (command == "get" || command == "delete") {
        if (words.size() != 1) return BadUsage(err, command + " needs exactly one KEY");
    } else if (command == "set") {
        if (words.size() != 3) return BadUsage(err, "set needs KEY, a type and VALUE");
        // Keys are text: a key that is not UTF-8 could never be shown or typed back.
        if (!IsUtf8(words[0])) return BadUsage(err, "the key is not valid UTF-8 text");
        const std::string& type = words[1];
        const std::string& text = words[2];
        if (type == "int") {
            auto parsed = ParseInt(text);
            if (!parsed) return BadUsage(err, "\"" + text + "\" is not a 32-bit decimal integer");
            newValue = *parsed;
        } else if (type == "float") {
            auto parsed = ParseFloat(text);
            if (!parsed) return BadUsage(err, "\"" + text + "\" is not a finite decimal number");
            newValue = *parsed;
        } else if (type == "string") {
            newValue = text;
        } else {
            return BadUsage(err, "unknown type \"" + type + "\" (int, float or string)");
        }
    } else if (info(command)) {
        return kDone;
    } else {
        return BadUsage(err, "unknown command \"" + command + "\"");
    }

    if (path.empty()) path = DefaultPrefsPath();
    LogToStream logToErr(err);

    // Reading a store that does not exist yet means reading an empty one, not creating a file.
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (!exists && command != "set") {
        if (command == "dump") out << "{}\n";
        return command == "dump" ? kDone : kMissingKey;
    }

    std::unique_ptr<PrefsBackend> backend = OpenSqlitePrefs(path);
    if (!backend) {
        err << "prefs: cannot open a store at " << path << "\n";
        return kStoreFailed;
    }
    Prefs prefs(std::move(backend));
    const std::string* key = words.empty() ? nullptr : &words[0];

    if (command == "dump") {
        out << DumpText(prefs, err) << "\n";
        return kDone;
    }
    if (command == "get") {
        auto it = prefs.All().find(*key);
        if (it == prefs.All().end()) return kMissingKey;
        const std::string* s = std::get_if<std::string>(&it->second);
        out << (s ? *s : NumberText(*key, it->second, err)) << "\n";
        return kDone;
    }
    if (command == "delete") {
        if (!prefs.HasKey(*key)) return kMissingKey;
        prefs.DeleteKey(*key);
    } else if (const int32_t* i = std::get_if<int32_t>(&newValue)) {
        prefs.SetInt(*key, *i);
    } else if (const float* f = std::get_if<float>(&newValue)) {
        prefs.SetFloat(*key, *f);
    } else {
        prefs.SetString(*key, std::get<std::string>(newValue));
    }
    if (!prefs.Flush()) {
        err << "prefs: could not write " << path << "\n";
        return kStoreFailed;
    }
    return kDone;
}

}  // namespace furrow
