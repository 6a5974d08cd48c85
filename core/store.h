// The game's persisted store: the current engine's Prefs, for scripts that have no engine at hand.
#pragma once
#include "core/engine.h"
#include "core/prefs.h"

namespace furrow {
inline Prefs& Store() {
    return Engine::Current().Store();
}
}  // namespace furrow
