// Shared pieces of the core tests: a content folder on disk, a log capture and an engine on it.
#pragma once
#include <memory>

#include "core/core_types.h"
#include "core/engine.h"
#include "tests/support/content_dir.h"
#include "tests/support/log_capture.h"

namespace furrow::test {

inline std::unique_ptr<Engine> MakeEngine(const ContentDir& content, int width = 1080, int height = 2340) {
    RegisterCoreTypes();
    EngineOptions options;
    options.contentDir = content.Path();
    options.screenWidth = width;
    options.screenHeight = height;
    return std::make_unique<Engine>(options, nullptr);
}

}  // namespace furrow::test
