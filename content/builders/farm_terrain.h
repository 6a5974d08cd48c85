// FarmTerrain: fills the Terrain and TerrainRenderer of its object with rolling farmland —
// hills from layered noise, kept flat (at the terrain's flat height) around the given spots and
// along the given roads, and trees scattered on the hills away from them. The trees go into the
// terrain data's list, which the renderer draws.
//
// Place the object so that the flat height lands where the roads should be: with position
// y = −flatHeight the flat ground is at world height 0.
#pragma once
#include <vector>

#include "core/math.h"
#include "core/script.h"

namespace furrow {

class FarmTerrain : public Script {
public:
    int32_t seed = 7;
    float flatHeight = 6;         // metres above the terrain's origin where it is flat
    float hillHeight = 14;        // tallest hills, metres above the flat height
    float hillScale = 90;         // metres across a typical hill
    float margin = 18;            // metres over which the flat ground rises into the hills
    float roadWidth = 10;         // metres kept flat along a road
    std::vector<Vec3> flatSpots;  // world x, z and a radius in y
    std::vector<Vec3> roads;  // road segments as pairs of world points (y ignored): 0-1, 2-3, ...
    int32_t treeCount = 250;  // limited to 0..kMaxTrees
    static constexpr int32_t kMaxTrees = 20000;
    // The trees' shared material (by this name, scene data reaches the same one: a Wind lists it
    // to sway them) unless the renderer already has tree prototypes.
    static constexpr const char* kTreeMaterial = "Foliage";

    void OnCreate() override;
    static void Register();

    // Flatness at a world point: 0 on the flat ground, 1 in the hills.
    float HillMask(float x, float z) const;
};

void RegisterContentTypes();

}  // namespace furrow
