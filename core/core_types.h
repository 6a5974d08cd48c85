// Registers the engine's own component types (UI controls, animator) with the reflection
// registry. Safe to call more than once.
#pragma once

namespace furrow {
void RegisterCoreTypes();
}
