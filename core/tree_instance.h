// One tree on a terrain: shared by the terrain's data (physics side) and its drawing.
#pragma once
#include <cstdint>

#include "core/math.h"

namespace furrow {

struct TreeInstance {
    Vec3 position;  // normalised to the terrain: x, z in 0..1 across, y 0..1 of the height
    int32_t prototypeIndex = 0;
    Color32 color{255, 255, 255, 255};
    Color32 lightmapColor{255, 255, 255, 255};
    float widthScale = 1;
    float heightScale = 1;
    float rotation = 0;  // heading, degrees
};

}  // namespace furrow
