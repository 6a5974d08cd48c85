// The ploughed strip behind the plough: laid only where the plough digs, on the live ground and
// following the dent as it deepens, striped across, broken where digging stops, and bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/engine.h"
#include "core/mesh.h"
#include "core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/terrain.h"
#include "tests/world/world_fixture.h"
#include "world/furrow_trail.h"
#include "world/terrain_deformer_with_detection.h"

namespace furrow::test {
namespace {

// A 33×33 terrain over 32 m × 32 m, flat at 5 m; a plough heading along +z, digging 1 cm a frame
// at the dent's centre, with its strip.
class FurrowTrailTest : public PloughTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MakeRig(33, {32, 10, 32}, 0.001f);
        trail = plough->AddComponent<FurrowTrail>();
    }

    // The plough from (x, z0) to (x, z1) at `step` metres a frame.
    void Drive(float x, float z0, float z1, float step = 0.25f) {
        const float dir = z1 > z0 ? 1.0f : -1.0f;
        plough->GetTransform().SetEulerAngles({0, dir > 0 ? 0.0f : 180.0f, 0});
        for (float z = z0; dir * (z1 - z) >= 0; z += dir * step) {
            plough->GetTransform().SetPosition({x, 6, z});
            engine->RunFrame(1.0f / 60);
        }
    }
    float Ground(Vec3 at) const { return terrain->SampleHeight(at); }

    FurrowTrail* trail = nullptr;
};

TEST_F(FurrowTrailTest, TheStripLiesOnTheDugGroundStripedAcrossTheRow) {
    deformer->isDigging = true;
    Drive(16, 6, 14);
    // Standing at the end, the plough digs on: the newest stretch follows the deepening dent.
    for (int i = 0; i < 20; ++i) engine->RunFrame(1.0f / 60);
    ASSERT_EQ(trail->PieceCount(), 1);
    const Mesh& m = *trail->PieceMesh(0);
    const int columns = 2 * trail->furrows + 1;
    ASSERT_EQ(m.positions.size() % columns, 0u);
    const size_t rows = m.positions.size() / columns;
    EXPECT_EQ(rows, 17u) << "a point every half metre over 8 m";
    EXPECT_EQ(m.indices.size(), (rows - 1) * (columns - 1) * 6);
    for (size_t r = 0; r < rows; ++r) {
        const Vec3 left = m.positions[r * columns], right = m.positions[r * columns + columns - 1];
        EXPECT_NEAR(right.x - left.x, trail->width, 1e-4f) << "across the row, row " << r;
        for (int c = 0; c < columns; ++c) {
            const Vec3 v = m.positions[r * columns + c];
            EXPECT_NEAR(v.y, Ground(v) + trail->lift, 1e-4f) << r << ", " << c;
            const Color32 want = ToColor32(c % 2 == 0 ? trail->ridgeColor : trail->grooveColor);
            EXPECT_EQ(m.colors[r * columns + c].r, want.r) << "ridges and grooves alternate";
        }
    }
    // The end of the row, under the plough, has sunk well below the untouched ground.
    EXPECT_LT(m.positions[(rows - 1) * columns + columns / 2].y, 5 - 0.15f);
    // Every triangle faces up.
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                   c = m.positions[m.indices[i + 2]];
        EXPECT_GT(Cross(b - a, c - a).y, 0) << "triangle " << i / 3;
    }
}

TEST_F(FurrowTrailTest, NothingIsLaidWhereThePloughDoesNotDigAndAStopOrAJumpBreaksTheStrip) {
    Drive(8, 4, 12);  // digging off
    EXPECT_EQ(trail->PieceCount(), 0);
    deformer->isDigging = true;
    plough->GetTransform().SetPosition({8, 20, 4});
    engine->RunFrame(1.0f / 60);  // the ground out of the probe's reach
    EXPECT_EQ(trail->PieceCount(), 0);
    Drive(8, 4, 10);
    deformer->isDigging = false;
    engine->RunFrame(1.0f / 60);
    deformer->isDigging = true;
    Drive(24, 10, 4);
    // Moved across the field in one frame with the plough still digging (a reset): a new strip.
    Drive(16, 26, 30);
    ASSERT_EQ(trail->PieceCount(), 3) << "a strip for each stretch dug";
    for (int i = 0; i < 3; ++i) {
        const Mesh& m = *trail->PieceMesh(i);
        const float x = i == 0 ? 8.0f : i == 1 ? 24.0f : 16.0f;
        for (const Vec3& v : m.positions) EXPECT_NEAR(v.x, x, trail->width) << "piece " << i;
    }
}

TEST_F(FurrowTrailTest, ALongDayOfPloughingKeepsAFixedNumberOfPieces) {
    trail->maxPieces = 3;
    deformer->isDigging = true;
    deformer->digDepth = 1e-6f;  // the ground stays within the probe's reach all day
    for (int lap = 0; lap < 6; ++lap)
        Drive(lap % 2 ? 20.0f : 12.0f, lap % 2 ? 30 : 2, lap % 2 ? 2 : 30);
    EXPECT_EQ(trail->PieceCount(), 3);
    int drawn = 0;
    for (Transform* root : engine->ActiveScene().Roots())
        drawn += root->Object().Name() == "Furrows";
    EXPECT_EQ(drawn, 3) << "the oldest piece is reused, never a new object past the pool";
    const int columns = 2 * trail->furrows + 1;
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(trail->PieceMesh(i)->positions.size(),
                  static_cast<size_t>(FurrowTrail::kPiecePoints * columns));
}

}  // namespace
}  // namespace furrow::test
