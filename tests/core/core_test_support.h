// Shared pieces of the core tests: a content folder on disk, a log capture, an engine on it and
// a trace the tests' scripts write what happened into.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// R (A (A1), B, C), S: the small tree the walk and lookup tests change.
inline void BuildSmallTree(Engine& engine) {
    SceneObject* r = engine.CreateObject("R");
    SceneObject* a = engine.CreateObject("A", &r->GetTransform());
    engine.CreateObject("A1", &a->GetTransform());
    engine.CreateObject("B", &r->GetTransform());
    engine.CreateObject("C", &r->GetTransform());
    engine.CreateObject("S");
}

// An object of the engine by name, active or not (a test failure when missing).
inline SceneObject& Get(Engine& e, const std::string& name) {
    SceneObject* o = e.FindByName(name, true);
    EXPECT_NE(o, nullptr) << name;
    return *o;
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
