// Registers every script of the game shell with the reflection registry.
#pragma once

namespace furrow {
void RegisterShellTypes();
}
