// Registers every mission script with the reflection registry.
#pragma once

namespace furrow {
void RegisterMissionTypes();
}
