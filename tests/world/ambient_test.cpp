// The small ambient scripts on a real engine: tree tints written through the terrain's one list,
// the wind vector and when it is sent, the rotators' axes.
#include <cmath>
#include <limits>
#include <memory>

#include "content/builders/farm_terrain.h"
#include "engine/physics/terrain.h"
#include "engine/render/material.h"
#include "engine/render/terrain_renderer.h"
#include "tests/world/world_fixture.h"
#include "world/rotators.h"
#include "world/update_tree_color_variation.h"
#include "world/wind.h"

namespace furrow::test {
namespace {

using AmbientTest = WorldTest;

// The expected values follow 255 − (255 − c) · v, with v first held to the range 0 to 1.
TEST(TreeTint, ChannelsMoveTowardsWhiteByTheClampedVariation) {
    struct Case {
        float v;
        uint8_t c;
        uint8_t want;
    };
    const Case cases[] = {
        {1.5f, 51, 51},    // used as 1: unchanged
        {1.0f, 0, 0},      //
        {0.5f, 51, 153},   // 255 − 204·0.5
        {0.5f, 0, 128},    // 127.5: the half rounds to even
        {0.5f, 255, 255},  //
        {-0.2f, 51, 255},  // used as 0: white
        {0.0f, 0, 255},    //
    };
    // The channel is cast to int so that the message shows a number and not a character.
    for (const Case& c : cases)
        EXPECT_EQ(UpdateTreeColorVariation::TintChannel(c.c, c.v), c.want)
            << "v " << c.v << ", channel " << int(c.c);
}

// The farm terrain fills its data's trees; the drawing must show what a script stores back.
TEST_F(AmbientTest, TintWrittenToTheTerrainDataIsWhatTheRendererDraws) {
    SceneObject* land = engine->CreateObject("Land");
    // Inactive while its components are added and set, so that they start with the final
    // resolution, size and tree count.
    land->SetActive(false);
    auto* terrain = land->AddComponent<Terrain>();
    terrain->heightmapResolution = 17;
    terrain->size = {100, 20, 100};
    auto* view = land->AddComponent<TerrainRenderer>();
    land->AddComponent<FarmTerrain>()->treeCount = 20;
    land->SetActive(true);
    ASSERT_FALSE(view->Trees().Instances().empty());
    TreeInstance first = view->Trees().Instances().front();
    // At a variation of 0.5 these channels become 128, 153 and 255, the values checked below.
    first.lightmapColor = {0, 51, 255, 255};
    std::vector<TreeInstance> trees = terrain->Data().GetTreeInstances();
    ASSERT_EQ(trees.size(), view->Trees().Instances().size()) << "one list of trees";
    // The vector is a copy, so the terrain sees the change only once the whole list is stored
    // back.
    trees.front() = first;
    terrain->Data().SetTreeInstances(trees);

    SceneObject* o = engine->CreateObject("Tint");
    auto* tint = o->AddComponent<UpdateTreeColorVariation>();
    tint->newColorVariation = 0.5f;  // no terrain set: the scene's active one
    uint32_t before = view->InstanceVersion();
    engine->RunFrame(1.0f / 60);

    const TreeInstance& drawn = view->Trees().Instances().front();
    auto tinted = [](uint8_t c) { return UpdateTreeColorVariation::TintChannel(c, 0.5f); };
    // `first` was copied before the frame ran, so it still holds the untinted colours.
    EXPECT_EQ(drawn.color.r, tinted(first.color.r));
    EXPECT_EQ(drawn.color.g, tinted(first.color.g));
    EXPECT_EQ(drawn.lightmapColor.r, 128);
    EXPECT_EQ(drawn.lightmapColor.g, 153);
    EXPECT_EQ(drawn.lightmapColor.b, 255);
    EXPECT_NE(view->InstanceVersion(), before) << "the drawing rebuilds its instances";
    // Kept by value, since `drawn` refers into the list itself. A second tint would lighten the
    // channel again: 153 would become 204.
    uint8_t once = drawn.color.g;
    engine->RunFrame(1.0f / 60);
    EXPECT_EQ(view->Trees().Instances().front().color.g, once) << "applied once only";
}

TEST_F(AmbientTest, WindSendsItsForwardOnceAndAgainOnlyAfterARealTurn) {
    auto material = std::make_shared<Material>("Foliage");
    SceneObject* o = engine->CreateObject("Wind");
    o->GetTransform().SetEulerAngles({0, 90, 0});  // forward +x
    auto* wind = o->AddComponent<Wind>();
    wind->animatedMaterials.emplace_back("Foliage", material);
    // The factor scales the vector sent: forward (1, 0, 0) times 2 gives the x of 2 expected
    // below.
    wind->Factor = 2;
    for (int i = 0; i < 5; ++i) engine->RunFrame(1.0f / 60);
    EXPECT_EQ(wind->SendCount(), 1) << "a still wind sends on its first frame only";
    Vec4 v;
    ASSERT_TRUE(material->GetVector("_WindDirection", v));
    EXPECT_NEAR(v.x, 2, 1e-5f);
    EXPECT_NEAR(v.y, 0, 1e-5f);
    EXPECT_NEAR(v.z, 0, 1e-5f);
    EXPECT_EQ(v.w, 0);

    o->GetTransform().SetEulerAngles({0, 90.1f, 0});  // under the ~0.16° threshold
    engine->RunFrame(1.0f / 60);
    EXPECT_EQ(wind->SendCount(), 1);
    o->GetTransform().SetEulerAngles({30, 180, 0});  // pitched down, heading −z
    engine->RunFrame(1.0f / 60);
    EXPECT_EQ(wind->SendCount(), 2);
    ASSERT_TRUE(material->GetVector("_WindDirection", v));
    // Pitching by 30° leaves a level part of cos 30°, about 0.866, so z is about −1.732. The
    // vector is flattened without being stretched back to full length.
    float f = std::cos(30 * kDeg2Rad);
    EXPECT_NEAR(v.x, 0, 1e-4f);
    EXPECT_EQ(v.y, 0) << "the wind stays level";
    EXPECT_NEAR(v.z, -2 * f, 1e-4f);

    wind->Factor = std::nanf("");  // bad scene data: no wind rather than trees of NaN
    // The turn from 180° to 0° is far over the threshold, so a new vector is due this frame;
    // without a send the material would keep the old z of about −1.732.
    o->GetTransform().SetEulerAngles({0, 0, 0});
    engine->RunFrame(1.0f / 60);
    ASSERT_TRUE(material->GetVector("_WindDirection", v));
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.z, 0);
}

TEST_F(AmbientTest, RotatorsTurnAboutTheirOwnAxisByFrameTimeTimesSpeed) {
    struct Case {
        const char* name;
        Vec3 axis;  // local
        float degreesPerSecond;
    };
    const Case cases[] = {{"SkyRotate", Vec3::Forward(), 30},
                          {"CraneRotate", Vec3::Up(), -45},
                          {"WindRotate", Vec3::Right(), 200}};
    for (const Case& c : cases) {
        SceneObject* o = engine->CreateObject(c.name);
        o->GetTransform().SetEulerAngles({0, 40, 0});  // the axis is the object's, not the world's
        Component* s = o->AddComponentByName(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        // WindRotate is given no speed here, so the 200 in its case has to match the script's own
        // rate.
        if (auto* sky = dynamic_cast<SkyRotate*>(s)) sky->speed = c.degreesPerSecond;
        if (auto* crane = dynamic_cast<CraneRotate*>(s)) crane->speed = c.degreesPerSecond;
        Quat start = o->GetTransform().Rotation();
        // Thirty frames make half a second: 15° for SkyRotate, −22.5° for CraneRotate and 100° for
        // WindRotate.
        for (int i = 0; i < 30; ++i) engine->RunFrame(1.0f / 60);
        // Multiplying on the right turns about the object's local axis; on the left it would be
        // the world's.
        Quat want = start * Quat::AngleAxis(c.degreesPerSecond * 0.5f, c.axis);
        // A quaternion and its negative are the same rotation, hence the absolute value. The limit
        // allows a difference of about half a degree.
        EXPECT_GT(std::abs(Dot(o->GetTransform().Rotation(), want)), 0.99999f) << c.name;
        if (auto* sky = dynamic_cast<SkyRotate*>(s)) {
            sky->speed = std::numeric_limits<float>::infinity();
            engine->RunFrame(1.0f / 60);
            EXPECT_GT(std::abs(Dot(o->GetTransform().Rotation(), want)), 0.99999f)
                << "a speed out of range leaves the rotation as it was";
        }
        // Removed at once, so that the next case runs without this object in the scene.
        engine->DestroyNow(o);
    }
}

}  // namespace
}  // namespace furrow::test
