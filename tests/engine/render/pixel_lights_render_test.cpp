// A camera's own pixel-light count: the sun's shadow is the per-pixel light work of this
// renderer, so a camera allowed none (a mirror's reflection camera) draws no shadows, whatever
// the quality level allows the others.
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

TEST_F(RenderTest, ACameraWithoutPixelLightsDrawsNoShadows) {
    QualitySettings::SetQualityLevel(3);
    Camera* cam = MakeCamera({0, 10, 0}, {90, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = 4;
    MakeMesh("plane", {}, Vec3::One(), Mat("Lit", Color::White()));
    MakeMesh("box", {0, 1.5f, 0}, Vec3::One(), Mat("Lit", Color::White()));
    MakeSun({60, 0, 0}, LightShadows::Soft)->shadowStrength = 0.8f;
    Frame();
    int lit = Luma(PixelAt(*cam, {0, 0, -2.5f}));
    ASSERT_LT(Luma(PixelAt(*cam, {0, 0, 1.2f})), lit * 0.7) << "the quality level's shadows";
    ASSERT_GT(cam->PixelLightCount(), 0);

    cam->SetPixelLightCount(0);
    Frame();
    EXPECT_EQ(cam->PixelLightCount(), 0);
    EXPECT_NEAR(Luma(PixelAt(*cam, {0, 0, 1.2f})), lit, 4) << "no shadow without pixel lights";

    cam->SetPixelLightCount(-1);
    Frame();
    EXPECT_EQ(cam->PixelLightCount(), QualitySettings::Current().pixelLightCount);
    EXPECT_LT(Luma(PixelAt(*cam, {0, 0, 1.2f})), lit * 0.7) << "back to the quality level's";
}

}  // namespace
}  // namespace furrow::test
