// Every tree of the level sways: each one drawn (the terrain's, the pond's, the clusters beside
// the roads) uses a material the level's wind moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/scene_object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/terrain_renderer.h"
#include "tests/content/level_scene.h"
#include "world/wind.h"

namespace furrow::test {
namespace {

TEST(LevelTrees, EveryTreeUsesAMaterialTheWindMoves) {
    LevelScene level;
    ASSERT_TRUE(level.Start());
    Engine& e = level.e;
    const Wind* wind = e.FindObjectOfType<Wind>(true);
    ASSERT_NE(wind, nullptr);
    // Materials are compared by address: a copy with the same values does not count, as the wind
    // would not be moving that one.
    auto moved = [&](const Material* m) {
        return std::any_of(wind->animatedMaterials.begin(), wind->animatedMaterials.end(),
                           [&](const AssetRef<Material>& a) { return a.Get() == m; });
    };
    int trees = 0;
    for (const MeshFilter* f : e.FindObjectsOfType<MeshFilter>(true)) {
        // A tree is recognised by the name of its mesh alone.
        if (f->mesh.Name() != "tree") continue;
        const auto* r = f->Object().GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr) << f->Object().Path();
        EXPECT_TRUE(moved(r->GetMaterial(0))) << f->Object().Path() << " stands still";
        ++trees;
    }
    // The minimum keeps the loop from passing with nothing checked, for instance after the mesh is
    // renamed.
    EXPECT_GE(trees, 30) << "the pond's and the clusters' trees";
    const auto* terrain = e.FindObjectOfType<TerrainRenderer>(true);
    ASSERT_NE(terrain, nullptr);
    // The terrain holds its trees as prototypes with their own material, not as mesh filters, so
    // the loop above does not check these.
    for (const TreePrototype& p : terrain->treePrototypes)
        EXPECT_TRUE(moved(p.material.get())) << "the terrain's trees";
}

}  // namespace
}  // namespace furrow::test
