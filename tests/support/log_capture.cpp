/*
 * Adds a sink to the log that copies lines of a chosen level or above into a vector, which the
 * queries then scan.
 */
#include "tests/support/log_capture.h"

namespace furrow::test {

LogCapture::LogCapture(LogLevel least) {
    // The sink holds this object's address, hence no copying. The text is copied because a
    // string_view owns nothing.
    id_ = Log::AddSink([this, least](LogLevel level, std::string_view text) {
        if (level >= least) lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    // Runs before the members are destroyed, so the sink is gone before its vector.
    Log::RemoveSink(id_);
}

std::vector<std::string> LogCapture::Errors() const {
    std::vector<std::string> errors;
    for (const LogLine& line : lines) {
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    }
    return errors;
}

bool LogCapture::Contains(std::string_view part) const {
    for (const LogLine& line : lines) {
        if (line.text.find(part) != std::string::npos) return true;
    }
    return false;
}

int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (const LogLine& line : lines) n += line.text == text;
    return n;
}

std::string LogCapture::All() const {
    std::string out;
    for (const LogLine& line : lines) out += line.text + "\n";
    return out;
}

}  // namespace furrow::test
