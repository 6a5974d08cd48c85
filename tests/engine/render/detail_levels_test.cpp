// Levels of detail by distance: what is too small to see is not drawn, a static batch far away
// draws its cheaper mesh and still shows, and the shadow pass leaves out small casters far away.
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

struct SizeCase {
    float size, distance;
    bool drawn;
};

TEST_F(RenderTest, APropTooSmallToSeeIsNotDrawn) {
    // At 320 × 180 and 60° a metre at 150 m covers about a pixel.
    const SizeCase cases[] = {{0.05f, 150, false},
                              {0.05f, 3, true},
                              {5, 150, true},
                              {0.4f, 60, true},
                              {0.2f, 400, false}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " m at " << c.distance << " m");
        Start(320, 180);
        Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
        cam->farClip = 1000;
        RenderSettings::ambientLight = Color::White();
        MakeMesh("box", {0, 0, c.distance}, Vec3::One() * c.size, Mat("Unlit", Color::White()));
        Frame();
        EXPECT_EQ(renderer->Stats().drawCalls, c.drawn ? 1 : 0);
    }
}

TEST_F(RenderTest, AFarBatchDrawsItsCheaperMeshAndStillShows) {
    Start(320, 180);
    // All on one ground cell, so that they make one batch.
    Camera* cam = MakeCamera({4, 2, -10}, {0, 0, 0});
    cam->farClip = 1000;
    RenderSettings::ambientLight = {0.6f, 0.6f, 0.6f, 1};
    auto paint = Mat("VertexColor", Color::White());
    for (int i = 0; i < 4; ++i) {
        MakeMesh("tree", {1.0f + 2 * i, 0, 4}, Vec3::One(), paint);
        MakeMesh("box", {1.0f + 2 * i, 0.1f, 2}, Vec3::One() * 0.2f, paint);
    }
    Frame(3);
    ASSERT_EQ(renderer->Stats().staticBatchDraws, 1);
    const int near = renderer->Stats().triangles;
    cam->GetTransform().SetPosition({4, 2, -140});
    Frame();
    EXPECT_EQ(renderer->Stats().staticBatchDraws, 1);
    EXPECT_LT(renderer->Stats().triangles * 8, near) << "near " << near;
    EXPECT_GT(Luma(PixelAt(*cam, {3, 1.5f, 4})), 20) << "the trees still show";
    // Back near, the whole batch again.
    cam->GetTransform().SetPosition({4, 2, -10});
    Frame();
    EXPECT_EQ(renderer->Stats().triangles, near);
}

TEST_F(RenderTest, SmallCastersBeyondHalfTheShadowDistanceCastNoShadow) {
    // Casters of their own (no batching), in view along the camera's axis, shadows up to 70 m.
    QualitySettings::SetQualityLevel(3);
    struct Case {
        float size, distance;
        bool casts;
    };
    const Case cases[] = {{0.3f, 10, true}, {0.3f, 50, false}, {3, 50, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " m at " << c.distance << " m");
        Start(320, 180);
        MakeCamera({0, 3, 0}, {5, 0, 0});
        MakeSun({50, 30, 0}, LightShadows::Hard);
        renderer->SetStaticBatching(false);
        MakeMesh("plane", {0, 0, 40}, {10, 1, 10}, Mat("Lit", Color::White()))->castShadows = false;
        MakeMesh("box", {0, c.size * 0.5f, c.distance}, Vec3::One() * c.size,
                 Mat("Lit", Color::White()));
        Frame();
        EXPECT_EQ(renderer->Stats().shadowDrawCalls, c.casts ? 1 : 0);
    }
}

}  // namespace
}  // namespace furrow::test
