#include "world/world_types.h"

#include "world/mirror_reflection.h"

namespace furrow {

// Each world script registers itself here as it is added.
void RegisterWorldTypes() {
    MirrorReflection::Register();
}

}  // namespace furrow
