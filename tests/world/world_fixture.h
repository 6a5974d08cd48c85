// An engine with every game type registered, and helpers that place poles and read wire meshes.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/game.h"
#include "core/engine.h"
#include "core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/terrain.h"
#include "world/power_pole.h"
#include "world/terrain_deformer_with_detection.h"
#include "world/wire.h"

namespace furrow::test {

inline void ExpectNear(Vec3 got, Vec3 want, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// The centre of ring i of wire w: the mean of its distinct points (exact for a regular ring).
inline Vec3 RingCenter(const Mesh& mesh, const Wire& wire, size_t w, int i) {
    size_t c = wire.Base.size();
    size_t first = w * wire.VerticesPerWire() + static_cast<size_t>(i) * c;
    Vec3 sum;
    for (size_t k = 0; k + 1 < c; ++k) sum += mesh.positions[first + k];
    return sum * (1.0f / static_cast<float>(c - 1));
}

inline Wire MakeWire(int segments, float radius, float h, float angleDelta = 120,
                     float angleOffset = 30) {
    Wire w;
    w.segments = segments;
    w.radius = radius;
    w.h = h;
    w.angleDelta = angleDelta;
    w.angleOffset = angleOffset;
    w.UpdateBase();
    return w;
}

class WorldTest : public ::testing::Test {
public:
    void SetUp() override {
        RegisterGameTypes();
        EngineOptions options;
        options.contentDir = FURROW_CONTENT_DIR;
        engine = std::make_unique<Engine>(options, nullptr);
    }

    // A pole at `position` turned by `heading` with connectors across it at x = −1, 0, 1...
    PowerPole* MakePole(Vec3 position, float heading, int connectors, float z = 0,
                        bool mirror = false) {
        SceneObject* o = engine->CreateObject("Pole");
        o->GetTransform().SetPosition(position);
        o->GetTransform().SetEulerAngles({0, heading, 0});
        PowerPole* p = o->AddComponent<PowerPole>();
        for (int i = 0; i < connectors; ++i)
            p->connectors.push_back({static_cast<float>(i) - (connectors - 1) * 0.5f, 8, z});
        p->mirror = mirror;
        return p;
    }

    std::unique_ptr<Engine> engine;
};

// A flat terrain tagged "Terrain" at the origin (resolution² samples over `extent`, at 0.5 of its
// height range) with its collider, and a plough over it whose deformer digs a two-sample dent,
// `depth` of the range a frame at the centre, with no rim.
class PloughTest : public WorldTest {
protected:
    void MakeRig(int resolution, Vec3 extent, float depth) {
        engine->SetPhysics(&world);
        SceneObject* land = engine->CreateObject("Land");
        land->SetTag("Terrain");
        terrain = land->AddComponent<Terrain>();
        terrain->SetData(std::make_shared<TerrainData>(resolution, extent));
        HeightWindow all = terrain->Data().GetHeights(0, 0, resolution, resolution);
        for (float& h : all.values) h = 0.5f;
        terrain->Data().SetHeights(0, 0, all);
        land->AddComponent<TerrainCollider>();
        plough = engine->CreateObject("Plough");
        deformer = plough->AddComponent<TerrainDeformerWithDetection>();
        deformer->terrain = Ref<Terrain>(terrain);
        deformer->plowTransform = Ref<SceneObject>(plough);
        deformer->digRadius = 2;
        deformer->digDepth = depth;
        deformer->raiseHeight = 0;
    }
    void TearDown() override { engine.reset(); }  // its colliders leave the world first

    PhysicsWorld world;
    Terrain* terrain = nullptr;
    SceneObject* plough = nullptr;
    TerrainDeformerWithDetection* deformer = nullptr;
};

}  // namespace furrow::test
