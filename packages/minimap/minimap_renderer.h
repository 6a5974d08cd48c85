// MinimapRenderer: shows a map camera's texture in the HUD, through the Image on its object (a
// "circle" or "rounded" sprite frames it). Until it is given a camera the image shows its colour.
#pragma once
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow::minimap {

class MinimapCamera;

class MinimapRenderer : public Script {
public:
    Ref<MinimapCamera> cameraToShow;
    Ref<Image> image;  // unset: the Image on this object

    void SetCamera(MinimapCamera* camera) { cameraToShow = Ref<MinimapCamera>(camera); }
    void OnAfterFrame() override;
    static void Register();
};

}  // namespace furrow::minimap
