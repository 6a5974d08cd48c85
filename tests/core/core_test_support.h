// Shared pieces of the core tests: a content folder on disk, a log capture, an engine on it and
// a trace the tests' scripts write what happened into.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/engine.h"
#include "tests/support/content_dir.h"
#include "tests/support/log_capture.h"

namespace furrow::test {

inline std::unique_ptr<Engine> MakeEngine(const ContentDir& content, int width = 1080,
                                          int height = 2340) {
    RegisterCoreTypes();
    EngineOptions options;
    options.contentDir = content.Path();
    options.screenWidth = width;
    options.screenHeight = height;
    return std::make_unique<Engine>(options, nullptr);
}

// What happened, in order, one line each; a test clears it before the stretch it checks.
inline std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}
inline void Note(std::string line) {
    Trace().push_back(std::move(line));
}

}  // namespace furrow::test
