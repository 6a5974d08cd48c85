// Records the game's log lines written while it lives, for tests to read back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"

namespace furrow::test {

struct LogLine {
    LogLevel level;
    std::string text;
};

class LogCapture {
public:
    // Keeps the lines of `least` and above (Warning keeps warnings and errors).
    explicit LogCapture(LogLevel least = LogLevel::Info);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The texts of the Error lines, in order.
    std::vector<std::string> Errors() const;
    // Whether a kept line contains `part`.
    bool Contains(std::string_view part) const;
    // How many kept lines are exactly `text`.
    int Count(std::string_view text) const;
    // Every kept line, one a line: for failure messages.
    std::string All() const;
    void Clear() { lines.clear(); }

    std::vector<LogLine> lines;

private:
    int id_ = 0;
};

}  // namespace furrow::test
