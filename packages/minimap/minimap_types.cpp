/*
 * Registers the minimap's three script types with the reflection system in one call, through each
 * class's own Register.
 */
#include "packages/minimap/minimap_types.h"

#include "packages/minimap/minimap_camera.h"
#include "packages/minimap/minimap_renderer.h"
#include "packages/minimap/minimap_route.h"

namespace furrow::minimap {
void RegisterMinimapTypes() {
    MinimapCamera::Register();
    MinimapRenderer::Register();
    MinimapRoute::Register();
}
}  // namespace furrow::minimap
