// The farm terrain builder on out-of-range scene values (its roads, rivers and mounds too): it
// builds a terrain of sane heights and a bounded number of trees, never an undefined conversion
// (the sanitizer build traps those).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "app/game.h"
#include "content/builders/farm_terrain.h"
#include "core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/terrain.h"
#include "engine/render/terrain_renderer.h"

namespace furrow::test {
namespace {

TEST(FarmTerrainBuilder, OutOfRangeValuesAreClamped) {
    struct Case {
        const char* name;
        Vec3 position;
        Vec3 size;
        float hillScale;
        int32_t treeCount;
        float shape = 0;  // a height, a depth and a radius given to a road, a river and a mound
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"far position", {3.4e38f, -6, -3.4e38f}, {600, 40, 600}, 90, 50},
        {"huge terrain", {0, 0, 0}, {3.4e38f, 40, 3.4e38f}, 90, 50},
        {"tiny hill scale far out", {-1e12f, 0, 1e12f}, {600, 40, 600}, 1e-30f, 50},
        {"every tree there is", {0, 0, 0}, {600, 40, 600}, 90, INT_MAX},
        {"shapes of no number", {-300, -6, -300}, {600, 40, 600}, 90, 0, nan},
        {"shapes beyond any height", {-300, -6, -300}, {600, 40, 600}, 90, 0, 3.4e38f},
        {"shapes below any depth", {-300, -6, -300}, {600, 40, 600}, 90, 0, -3.4e38f},
    };
    Game game{GameConfig{}};
    Engine& e = game.GetEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = e.CreateObject("Land");
        o->SetActive(false);  // fields first: the builder runs when the object comes alive
        o->GetTransform().SetPosition(c.position);
        auto* terrain = o->AddComponent<Terrain>();
        terrain->heightmapResolution = 33;
        terrain->size = c.size;
        auto* view = o->AddComponent<TerrainRenderer>();
        auto* farm = o->AddComponent<FarmTerrain>();
        farm->hillScale = c.hillScale;
        farm->treeCount = c.treeCount;
        if (c.shape != 0) {
            farm->roads = {{-100, 0, 0}, {100, c.shape, 0}};
            farm->rivers = {{0, c.shape, -200}, {0, c.shape, 200}};
            farm->riverWidth = farm->riverBank = c.shape;
            farm->mounds = {{50, c.shape, 50}};
            farm->moundRadius = c.shape;
        }
        o->SetActive(true);
        for (float h : terrain->Data().Heights()) {
            ASSERT_TRUE(std::isfinite(h));
            ASSERT_GE(h, 0);
            ASSERT_LE(h, 1);
        }
        EXPECT_LE(static_cast<int>(view->Trees().Instances().size()), FarmTerrain::kMaxTrees);
        EXPECT_TRUE(std::isfinite(view->SampleHeight({std::nanf(""), 0, 0})));
        e.DestroyNow(o);
    }
}

// A climbing road, a mound and a river that is shallow at one end, on a 200 m terrain of 1 m
// samples without noise hills: the ground is where each shape puts it, read back through the
// physics heightfield the wheels roll on.
TEST(FarmTerrainBuilder, RoadsClimbRiversCutAndMoundsRise) {
    Game game{GameConfig{}};
    Engine& e = game.GetEngine();
    SceneObject* o = e.CreateObject("Land");
    o->SetActive(false);
    o->GetTransform().SetPosition({-100, -6, -100});  // the flat ground at world height 0
    auto* terrain = o->AddComponent<Terrain>();
    terrain->heightmapResolution = 201;
    terrain->size = {200, 40, 200};
    o->AddComponent<TerrainCollider>();
    auto* farm = o->AddComponent<FarmTerrain>();
    farm->hillHeight = 0;
    farm->treeCount = 0;
    farm->roads = {{-80, 0, -60}, {80, 8, -60}};
    farm->mounds = {{0, 10, 50}};
    farm->moundRadius = 40;
    farm->rivers = {{-90, 2, -20}, {90, 0.5f, -20}};
    o->SetActive(true);
    struct Case {
        const char* where;
        float x, z, height;
    };
    const Case cases[] = {
        {"the road's low end", -80, -60, 0},
        {"the road half way up", 0, -60, 4},
        {"the road's high end", 80, -60, 8},
        {"across the road, within its width", 40, -57, 6},
        {"the mound's top", 0, 50, 10},
        {"the mound's foot", 0, 90, 0},
        {"the deep end of the river", -80, -20, -1.917f},
        {"the river half way", 0, -20, -1.25f},
        {"beyond the river's bank", 0, -8, 0},
    };
    RaycastHit hit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(PhysicsWorld::Current()->Raycast({c.x, 50, c.z}, {0, -1, 0}, 100, hit));
        EXPECT_NEAR(hit.point.y, c.height, 0.05f);
    }
    e.DestroyNow(o);
}

}  // namespace
}  // namespace furrow::test
