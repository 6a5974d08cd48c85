#include "world/world_types.h"

namespace furrow {

// Each world script registers itself here as it is added.
void RegisterWorldTypes() {}

}  // namespace furrow
