// A height edit of a drawn terrain shows in the next frame, in every chunk it touches, and leaves
// the rest of the picture alone.
#include <cmath>
#include <vector>

#include "engine/render/terrain_renderer.h"
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

// A pit 3 m deep (height 0.5 down to 0.2 of 10 m), `r` samples round.
std::vector<float> Pit(int r) {
    const int w = 2 * r + 1;
    std::vector<float> pit(static_cast<size_t>(w) * w);
    for (int z = 0; z < w; ++z)
        for (int x = 0; x < w; ++x) {
            float d = std::hypot(static_cast<float>(x - r), static_cast<float>(z - r));
            pit[static_cast<size_t>(z) * w + x] = 0.5f - 0.3f * std::max(0.0f, 1 - d / r);
        }
    return pit;
}

TEST_F(RenderTest, TerrainHeightEditShowsInTheChunksItTouches) {
    Start(192, 192);
    QualitySettings::SetQualityLevel(3);
    // 97 × 97 samples a metre apart: three chunks of 32 across; sample 32 is on a chunk seam.
    Camera* cam = MakeCamera({48, 40, 48}, {90, 0, 0}, {0, 0, 1, 1});
    cam->orthographic = true;
    cam->orthographicSize = 48;
    MakeSun({40, 0, 0});
    SceneObject* o = engine->CreateObject("Terrain");
    auto* terrain = o->AddComponent<TerrainRenderer>();
    terrain->SetHeights(97, {96, 10, 96}, std::vector<float>(97 * 97, 0.5f));
    Frame();
    const PixelImage flat = frame;

    // A pit 3 m deep, 5 samples round, on the seam between the first two chunks.
    const int r = 5, cx = 32, cz = 16, w = 2 * r + 1;
    const std::vector<float> pit = Pit(r);
    terrain->UpdateHeights(cx - r, cz - r, w, w, pit.data());
    Frame();
    for (Vec3 p : {Vec3{30.5f, 0, 13.5f}, Vec3{33.5f, 0, 13.5f}, Vec3{30.5f, 0, 18.5f},
                   Vec3{33.5f, 0, 18.5f}}) {
        Vec3 s = cam->WorldToScreenPoint(p);
        Color32 before = flat.At(static_cast<int>(s.x), static_cast<int>(s.y));
        Color32 after = PixelAt(*cam, p);
        EXPECT_FALSE(Near(before, after, 8))
            << p.x << ", " << p.z << ": " << Describe(before) << " -> " << Describe(after);
    }
    // Away from the pit nothing changed.
    for (Vec3 p : {Vec3{70, 0, 70}, Vec3{10, 0, 60}, Vec3{60, 0, 16}}) {
        Vec3 s = cam->WorldToScreenPoint(p);
        Color32 before = flat.At(static_cast<int>(s.x), static_cast<int>(s.y));
        EXPECT_TRUE(Near(before, PixelAt(*cam, p), 2)) << p.x << ", " << p.z;
    }
}

// Each chunk draws at one level of detail a frame; the others catch up with an edit when they
// are next drawn, whichever order the views come in.
TEST_F(RenderTest, TerrainHeightEditShowsAtEveryLevelOfDetailDrawnAfterIt) {
    Start(192, 192);
    QualitySettings::SetQualityLevel(3);
    MakeSun({40, 0, 0});
    SceneObject* o = engine->CreateObject("Terrain");
    auto* terrain = o->AddComponent<TerrainRenderer>();
    terrain->SetHeights(97, {96, 10, 96}, std::vector<float>(97 * 97, 0.5f));
    // Straight down with the same framing: 15 m above the ground the chunks near the middle
    // draw every sample; 145 m above, every chunk draws every fourth.
    Camera* cam = MakeCamera({48, 20, 48}, {90, 0, 0}, {0, 0, 1, 1});
    cam->orthographic = true;
    cam->orthographicSize = 48;
    auto view = [&](float y) {
        cam->GetTransform().SetPosition({48, y, 48});
        Frame();
        return frame;
    };
    const float nearY = 20, farY = 150;
    const PixelImage flatNear = view(nearY), flatFar = view(farY);
    // Pits 5 samples round, centred on samples that every level keeps.
    auto dig = [&](int cx, int cz) {
        const int r = 5, w = 2 * r + 1;
        const std::vector<float> pit = Pit(r);
        terrain->UpdateHeights(cx - r, cz - r, w, w, pit.data());
    };
    // Whether some pixel within 4 m of `at` changed (seen from above, a pit shows by its
    // slopes' shading).
    auto shows = [&](const PixelImage& before, Vec3 at) {
        for (float dz = -4; dz <= 4; dz += 0.5f)
            for (float dx = -4; dx <= 4; dx += 0.5f) {
                Vec3 s = cam->WorldToScreenPoint(at + Vec3{dx, 0, dz});
                const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
                if (!Near(before.At(x, y), frame.At(x, y), 8)) return true;
            }
        return false;
    };
    // Dug seen from near, then looked at from far; and the other way round.
    const Vec3 first{44, 0, 48}, second{60, 0, 48};
    view(nearY);
    dig(44, 48);
    view(nearY);
    EXPECT_TRUE(shows(flatNear, first)) << "near, the frame after the edit";
    view(farY);
    EXPECT_TRUE(shows(flatFar, first)) << "far, drawn first after the edit";
    dig(60, 48);
    view(farY);
    EXPECT_TRUE(shows(flatFar, second)) << "far, the frame after the edit";
    view(nearY);
    EXPECT_TRUE(shows(flatNear, second)) << "near, drawn first after the edit";
}

}  // namespace
}  // namespace furrow::test
