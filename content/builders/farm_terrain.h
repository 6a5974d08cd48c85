// FarmTerrain: fills the Terrain and TerrainRenderer of its object with rolling farmland —
// hills from layered noise and round mounds, kept flat around the given spots and along the given
// roads (each road at its own height, so a road can climb a mound), river beds cut below the flat
// ground, and trees scattered on the hills away from them. The trees go into the terrain data's
// list, which the renderer draws.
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
    // Road segments as pairs of world points, 0-1, 2-3, ...; y is the road's height above the
    // flat ground at that end (0 for a road on the flat).
    std::vector<Vec3> roads;
    std::vector<Vec3> mounds;  // round hills: world x, z and the height in y
    float moundRadius = 120;   // metres from a mound's top to its foot
    // River segments as pairs of world points; y is the bed's depth below the flat ground there.
    std::vector<Vec3> rivers;
    float riverWidth = 14;    // metres between the banks' mid-heights
    float riverBank = 6;      // metres over which a bank falls to the bed
    int32_t treeCount = 250;  // limited to 0..kMaxTrees
    static constexpr int32_t kMaxTrees = 20000;
    // The trees' shared material (by this name, scene data reaches the same one: a Wind lists it
    // to sway them) unless the renderer already has tree prototypes.
    static constexpr const char* kTreeMaterial = "Foliage";

    void OnCreate() override;
    static void Register();

    // Flatness at a world point: 0 on the flat ground, 1 in the hills.
    float HillMask(float x, float z) const;
    // Metres above the flat ground of the nearby roads at a world point (spots count as 0): the
    // height the flat ground takes there.
    float RoadHeight(float x, float z) const;
    // Metres of a mound's cosine profile `distance` from its top.
    static float MoundProfile(float distance, float height, float radius);

private:
    // Metres the rivers cut the ground at (x, z) to, below the flat ground, and how much of that
    // cut applies there (1 in the bed, 0 beyond the banks).
    void RiverCut(float x, float z, float& depth, float& weight) const;
};

void RegisterContentTypes();

}  // namespace furrow
