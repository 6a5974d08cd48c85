// The farm terrain builder on out-of-range scene values: it builds a terrain of sane heights and
// a bounded number of trees, never an undefined conversion (the sanitizer build traps those).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "app/game.h"
#include "content/builders/farm_terrain.h"
#include "core/scene_object.h"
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
    };
    const Case cases[] = {
        {"far position", {3.4e38f, -6, -3.4e38f}, {600, 40, 600}, 90, 50},
        {"huge terrain", {0, 0, 0}, {3.4e38f, 40, 3.4e38f}, 90, 50},
        {"tiny hill scale far out", {-1e12f, 0, 1e12f}, {600, 40, 600}, 1e-30f, 50},
        {"every tree there is", {0, 0, 0}, {600, 40, 600}, 90, INT_MAX},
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

}  // namespace
}  // namespace furrow::test
