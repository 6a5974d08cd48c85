// The game's log: plain English lines, one per call.
//
// Lines go to every registered sink in the order written. With no sink the line goes to stderr.
// Sinks are called on the main thread, synchronously, inside Log::Write.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace furrow {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Returns an id for RemoveSink. Sinks added while a line is being written see the next line.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // A sink that appends each line, with its time and level, to the file at `path` (its folder
    // is made when missing) and flushes it, so the lines survive a crash. The previous run's file
    // is kept as `path` + ".old". Returns the sink id, or 0 with `error` set when the file cannot
    // be written; RemoveSink closes it.
    static int AddFileSink(const std::string& path, std::string& error);
};

}  // namespace furrow
