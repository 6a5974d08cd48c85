// UpdateTreeColorVariation: once, on its first frame, pulls the tints of a terrain's trees towards
// white: each colour and lightmap colour channel c becomes 1 + (c − 1)·v with v =
// newColorVariation clamped to [0, 1] (1 keeps the tints, 0 makes them white). The terrain's whole
// list is stored back, so the drawing shows it from the next frame. Not repeated, not undone.
#pragma once
#include <vector>

#include "core/handle.h"
#include "core/script.h"
#include "core/tree_instance.h"

namespace furrow {

class Terrain;

class UpdateTreeColorVariation : public Script {
public:
    Ref<Terrain> terrain;  // none: the scene's active terrain
    float newColorVariation = 1;

    void OnStart() override;
    static void Register();

    static void UpdateTrees(Terrain& terrain, float newColorVariation);
    // v as used: clamped to [0, 1], not a number as 0.
    static float Variation(float v);
    // One channel: lerp(255, c, Variation(v)) rounded to nearest, halves to even.
    static uint8_t TintChannel(uint8_t c, float v);
};

}  // namespace furrow
