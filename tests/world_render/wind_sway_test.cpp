// Trees of a terrain drawn with the foliage material through the real GL renderer: the wind a
// Wind script sends makes their crowns move between frames; without wind they stand still.
#include <memory>

#include "engine/render/terrain_renderer.h"
#include "tests/engine/render/render_fixture.h"
#include "world/wind.h"
#include "world/world_types.h"

namespace furrow::test {
namespace {

class WindSwayTest : public RenderTest {
public:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterWorldTypes();
        QualitySettings::SetQualityLevel(3);
        // Seen from the side, orthographic: 6 m of height over the 100 pixel rows.
        Camera* cam = MakeCamera({10, 2.5f, -10}, {0, 0, 0}, {0, 0, 1, 1});
        cam->orthographic = true;
        cam->orthographicSize = 3;
        MakeSun({50, 30, 0});
        auto* terrain = engine->CreateObject("Terrain")->AddComponent<TerrainRenderer>();
        terrain->SetHeights(3, {20, 10, 20}, std::vector<float>(9, 0.0f));
        terrain->treePrototypes.push_back({MeshLibrary::Build("tree"), foliage});
        terrain->Trees().Add({{0.5f, 0, 0.5f}, 0});
    }
    // Mean column of the crown's pixels (green over the blue background) in the upper rows.
    float CrownColumn() const {
        double sum = 0;
        int count = 0;
        for (int y = 60; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                Color32 c = frame.At(x, y);
                if (c.g > c.b && c.g > 40) {
                    sum += x;
                    ++count;
                }
            }
        return count ? static_cast<float>(sum / count) : -1;
    }
    // The crown's column at two moments 0.4 s apart.
    std::pair<float, float> TwoFrames() {
        Frame();
        float a = CrownColumn();
        Frame(24);
        return {a, CrownColumn()};
    }

    std::shared_ptr<Material> foliage = Mat("Foliage", Color::White());
};

TEST_F(WindSwayTest, ASwayingTreeMovesBetweenTwoFrames) {
    SceneObject* o = engine->CreateObject("Wind");
    o->GetTransform().SetEulerAngles({0, 90, 0});  // blowing along +x, across the view
    auto* wind = o->AddComponent<Wind>();
    wind->animatedMaterials.emplace_back("Foliage", foliage);
    wind->Factor = 1.5f;
    auto [a, b] = TwoFrames();
    ASSERT_GT(a, 0) << "the crown is in view";
    EXPECT_GT(std::abs(a - b), 1.5f) << a << " then " << b;
}

// Trees of their own (not the terrain's) merged into one world-space batch sway exactly as each
// drawn alone does at the same moment.
TEST_F(WindSwayTest, MergedTreesSwayAsEachDrawnAlone) {
    SceneObject* o = engine->CreateObject("Wind");
    o->GetTransform().SetEulerAngles({0, 90, 0});
    auto* wind = o->AddComponent<Wind>();
    wind->animatedMaterials.emplace_back("Foliage", foliage);
    wind->Factor = 1.5f;
    MakeMesh("tree", {7.5f, 0, -2}, Vec3::One(), foliage);
    MakeMesh("tree", {12, 0, -1}, {0.8f, 1.1f, 0.8f}, foliage, {0, 40, 0});
    renderer->SetStaticBatching(false);
    Frame(20);
    const PixelImage alone = frame;
    // The same moment (no time passes), merged.
    renderer->SetStaticBatching(true);
    for (int i = 0; i < 3; ++i) engine->RunFrame(0);
    frame = renderer->ReadFrame();
    ASSERT_EQ(renderer->Stats().staticBatchDraws, 1) << "the two trees are one batch";
    EXPECT_LE(DifferingPixels(frame, alone, 4), 10u);
    // And the merged crowns do move.
    const PixelImage before = frame;
    Frame(24);
    EXPECT_GT(DifferingPixels(frame, before, 4), 40u);
}

TEST_F(WindSwayTest, WithoutWindTheTreeStandsStill) {
    auto [a, b] = TwoFrames();
    ASSERT_GT(a, 0) << "the crown is in view";
    EXPECT_NEAR(a, b, 0.01f);
}

}  // namespace
}  // namespace furrow::test
