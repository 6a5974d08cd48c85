// The plough's dent: where it lands in the height map, how deep, at the terrain's edges, at
// different frame rates, and the collider and drawn surface following it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/engine.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/terrain.h"
#include "engine/render/terrain_renderer.h"
#include "tests/support/alloc_counter.h"
#include "tests/world/world_fixture.h"
#include "world/terrain_deformer_with_detection.h"

namespace furrow::test {
namespace {

constexpr float kFlat = 0.5f;  // 5 m of the 10 m height range

// A 33×33 terrain over 32 m × 32 m (samples one metre apart) at the origin, flat at kFlat, with
// its collider and drawn surface, and a deformer whose plough hangs 1 m above it.
class TerrainDeformer : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        engine->SetPhysics(&world);
        land = engine->CreateObject("Land");
        land->SetTag("Terrain");
        terrain = land->AddComponent<Terrain>();
        terrain->SetData(std::make_shared<TerrainData>(33, Vec3{32, 10, 32}));
        HeightWindow all = terrain->Data().GetHeights(0, 0, 33, 33);
        for (float& h : all.values) h = kFlat;
        terrain->Data().SetHeights(0, 0, all);
        land->AddComponent<TerrainCollider>();
        view = land->AddComponent<TerrainRenderer>();
        view->SetHeights(33, {32, 10, 32}, terrain->Data().Heights());
        plough = engine->CreateObject("Plough");
        plough->GetTransform().SetPosition({16.2f, 6, 15.8f});
        deformer = engine->CreateObject("Deformer")->AddComponent<TerrainDeformerWithDetection>();
        deformer->terrain = Ref<Terrain>(terrain);
        deformer->plowTransform = Ref<SceneObject>(plough);
    }
    void TearDown() override { engine.reset(); }  // its colliders leave the world first

    float Height(int x, int z) const { return terrain->Data().GetHeight(x, z); }
    // Digs for `seconds` at `fps` frames a second.
    void Dig(float seconds, int fps) {
        deformer->isDigging = true;
        int frames = static_cast<int>(std::lround(seconds * fps));
        for (int i = 0; i < frames; ++i) engine->RunFrame(1.0f / static_cast<float>(fps));
    }

    PhysicsWorld world;
    SceneObject* land = nullptr;
    SceneObject* plough = nullptr;
    Terrain* terrain = nullptr;
    TerrainRenderer* view = nullptr;
    TerrainDeformerWithDetection* deformer = nullptr;
};

// Sinking at distance d with the defaults (r 5, depth 0.005, rim raise 0.002 beyond 3.5).
float Sink(float d) {
    if (d >= 5) return 0;
    float f = 1 - d / 5;
    return f * 0.005f - (d > 3.5f ? f * 0.002f : 0);
}

TEST_F(TerrainDeformer, DentLandsOnTheNearestSampleWithItsRimAndClipsAtTheEdges) {
    struct Case {
        const char* name;
        float x, z;  // world point of the dig
        int cx, cz;  // its nearest sample
    };
    // Samples lie at k / (res − 1) · size: the far corner is sample 32, and a point at 28.2 m
    // belongs to sample 28 (scaling by res would give 29).
    const Case cases[] = {
        {"middle", 16.2f, 15.8f, 16, 16},  {"far side", 28.2f, 3.4f, 28, 3},
        {"near corner", 0.3f, 0.2f, 0, 0}, {"far corner", 31.9f, 32, 32, 32},
        {"near edge", 0.1f, 20.4f, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeightWindow all = terrain->Data().GetHeights(0, 0, 33, 33);
        for (float& h : all.values) h = kFlat;
        terrain->Data().SetHeights(0, 0, all);
        deformer->DeformAndPushSoil({c.x, 5, c.z}, 5, 0.005f, 0.002f);
        int changed = 0;
        for (int z = 0; z < 33; ++z) {
            for (int x = 0; x < 33; ++x) {
                float d = std::hypot(static_cast<float>(x - c.cx), static_cast<float>(z - c.cz));
                EXPECT_NEAR(Height(x, z), kFlat - Sink(d), 1e-6f) << x << ", " << z;
                changed += Height(x, z) != kFlat;
            }
        }
        EXPECT_GT(changed, 0);
    }
    // The hand-worked numbers: centre 0.005, distance 4 gives 0.2·0.005 − 0.2·0.002.
    EXPECT_NEAR(Height(0, 20), kFlat - 0.005f, 1e-6f);
    EXPECT_NEAR(Height(0, 16), kFlat - 0.0006f, 1e-6f);
    EXPECT_FLOAT_EQ(Height(0, 15), kFlat);
    // A point past the edge by more than the radius leaves everything alone.
    HeightWindow before = terrain->Data().GetHeights(0, 0, 33, 33);
    deformer->DeformAndPushSoil({-6, 5, 10}, 5, 0.005f, 0.002f);
    deformer->DeformAndPushSoil({40, 5, 40}, 5, 0.005f, 0.002f);
    EXPECT_EQ(terrain->Data().GetHeights(0, 0, 33, 33).values, before.values);
}

TEST_F(TerrainDeformer, DepthFollowsScaledTimeNotFrames) {
    Dig(0.2f, 60);
    const float at60 = Height(16, 16);
    EXPECT_NEAR(at60, kFlat - 12 * 0.005f, 1e-5f);
    EXPECT_NEAR(Height(20, 16), kFlat - 12 * 0.0006f, 1e-5f);
    HeightWindow all = terrain->Data().GetHeights(0, 0, 33, 33);
    for (float& h : all.values) h = kFlat;
    terrain->Data().SetHeights(0, 0, all);
    Dig(0.2f, 30);
    EXPECT_NEAR(Height(16, 16), at60, 1e-5f);
    // Frozen: the frames still run, the ground does not move.
    Time::SetScale(0);
    Dig(0.5f, 60);
    EXPECT_NEAR(Height(16, 16), at60, 1e-5f);
}

TEST_F(TerrainDeformer, DigsOnlyTerrainWithinTwoMetresAndTheKeyToggles) {
    // Too high: the terrain is 2.5 m below.
    plough->GetTransform().SetPosition({16.2f, 7.5f, 15.8f});
    Dig(0.1f, 60);
    EXPECT_FLOAT_EQ(Height(16, 16), kFlat);
    // Not tagged "Terrain".
    plough->GetTransform().SetPosition({16.2f, 6, 15.8f});
    land->SetTag("Untagged");
    Dig(0.1f, 60);
    EXPECT_FLOAT_EQ(Height(16, 16), kFlat);
    land->SetTag("Terrain");
    // P off, P on again; Space is the handbrake and leaves digging alone.
    deformer->isDigging = true;
    for (Key k : {Key::Space, Key::P}) {
        engine->InputData().QueueKey(k, true);
        engine->RunFrame(1 / 60.f);
        engine->InputData().QueueKey(k, false);
        engine->RunFrame(1 / 60.f);
    }
    EXPECT_FALSE(deformer->isDigging);
    const float before = Height(16, 16);
    EXPECT_LT(before, kFlat);  // the Space frames dug
    engine->RunFrame(1 / 60.f);
    EXPECT_FLOAT_EQ(Height(16, 16), before);
    engine->InputData().QueueKey(Key::P, true);
    engine->RunFrame(1 / 60.f);
    EXPECT_TRUE(deformer->isDigging);
}

TEST_F(TerrainDeformer, ColliderAndDrawnSurfaceFollowTheDent) {
    Dig(0.5f, 60);
    deformer->isDigging = false;
    const float dug = Height(16, 16);
    ASSERT_LT(dug, kFlat - 0.1f);
    engine->RunFrame(1 / 60.f);  // one physics step
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({16, 20, 16}, {0, -1, 0}, 40, hit));
    EXPECT_EQ(hit.object.Get(), land);
    EXPECT_NEAR(hit.point.y, dug * 10, 1e-3f);
    // The drawn surface was edited in place, to what a rebuild from the same heights gives.
    const Mesh& edited = *view->SurfaceMesh();
    const uint32_t version = edited.Version();
    TerrainRenderer* fresh = engine->CreateObject("Fresh")->AddComponent<TerrainRenderer>();
    fresh->SetHeights(33, {32, 10, 32}, terrain->Data().Heights());
    const Mesh& rebuilt = *fresh->SurfaceMesh();
    for (size_t i = 0; i < rebuilt.positions.size(); ++i) {
        ASSERT_NEAR(edited.positions[i].y, rebuilt.positions[i].y, 1e-5f) << i;
        ASSERT_NEAR(Dot(edited.normals[i], rebuilt.normals[i]), 1, 1e-5f) << i;
    }
    EXPECT_NEAR(view->SampleHeight({16, 0, 16}), dug * 10, 1e-4f);
    EXPECT_EQ(view->SurfaceMesh()->Version(), version);
    EXPECT_GT(view->EditVersion(), 0u);
}

TEST_F(TerrainDeformer, DiggingEveryFrameAllocatesNothing) {
    Dig(0.1f, 60);
    long allocations = CountAllocations([&] { Dig(0.5f, 60); });
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace furrow::test
