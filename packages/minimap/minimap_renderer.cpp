/*
 * Each frame hands the map camera's render texture to a HUD Image, and clears the Image's texture
 * when there is no camera.
 */
#include "packages/minimap/minimap_renderer.h"

#include "core/reflection.h"
#include "packages/minimap/minimap_camera.h"

namespace furrow::minimap {

void MinimapRenderer::OnAfterFrame() {
    Image* shown = image.Get();
    if (!shown) {
        // Looked up again each frame until an Image is found, so one added later to this object
        // still works.
        shown = Object().GetComponent<Image>();
        image = Ref<Image>(shown);
    }
    if (!shown) return;
    const MinimapCamera* cam = cameraToShow.Get();
    Texture* texture = cam ? cam->Texture().get() : nullptr;
    // Compared first: a copy of the same pointer still touches its count.
    if (shown->texture.get() != texture)
        shown->texture = cam ? std::static_pointer_cast<furrow::Texture>(cam->Texture()) : nullptr;
}

void MinimapRenderer::Register() {
    RegisterType<MinimapRenderer>("MinimapRenderer")
        .Field("cameraToShow", &MinimapRenderer::cameraToShow)
        .Field("image", &MinimapRenderer::image);
}

}  // namespace furrow::minimap
