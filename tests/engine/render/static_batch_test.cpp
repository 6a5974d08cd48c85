// Static scenery merged per material must look exactly as when each object draws alone, and
// any change to a merged object (hidden, moved, repainted, its renderer switched off) must show
// in the very next frame.
#include <functional>

#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

TEST_F(RenderTest, BatchedStaticSceneDrawsTheSamePixelsAsUnbatched) {
    Start(320, 180);
    MakeCamera({0, 7, -12}, {25, 0, 0}, {0.1f, 0.1f, 0.2f, 1});
    Light* sun = MakeSun({50, 30, 0}, LightShadows::Soft);
    sun->shadowStrength = 0.7f;
    auto ground = Mat("Lit", {0.4f, 0.6f, 0.3f, 1});
    auto wood = Mat("Lit", {0.6f, 0.4f, 0.2f, 1});
    auto painted = Mat("VertexColor", {0.9f, 0.9f, 0.9f, 1});
    auto lamp = Mat("Unlit", {1, 0.6f, 0.1f, 1});
    MakeMesh("plane", {}, {3, 1, 3}, ground);
    MakeMesh("plane", {6, 0.01f, 0}, {0.5f, 1, 0.5f}, ground);
    // Rotated, unevenly scaled and parented copies: their normals and places must survive the
    // merge into world space.
    MeshRenderer* first = nullptr;
    for (int i = 0; i < 5; ++i) {
        MeshRenderer* box = MakeMesh("box", {-6.0f + 3 * i, 0.75f, 2}, {1, 1.5f, 0.5f + 0.3f * i},
                                     wood, {0, 20.0f * i, 5.0f * i});
        if (!first) first = box;
    }
    MeshRenderer* child = MakeMesh("cylinder", {0, 1, 0}, {0.5f, 1, 0.5f}, wood);
    child->GetTransform().SetParent(&first->GetTransform(), false);
    MakeMesh("sphere", {-2, 1, -2}, Vec3::One(), painted);
    MakeMesh("wheel", {2, 0.5f, -2}, Vec3::One(), painted, {0, 90, 0});
    MakeMesh("box", {-1, 0.2f, -4}, {0.3f, 0.3f, 0.3f}, lamp);
    MakeMesh("box", {1, 0.2f, -4}, {0.3f, 0.3f, 0.3f}, lamp);

    renderer->SetStaticBatching(false);
    Frame(3);
    PixelImage alone = frame;
    const int aloneCalls = renderer->Stats().drawCalls;
    ASSERT_EQ(renderer->Stats().staticBatchDraws, 0);

    renderer->SetStaticBatching(true);
    Frame(3);
    EXPECT_GT(renderer->Stats().staticBatchDraws, 0) << "the scene was merged";
    EXPECT_LT(renderer->Stats().drawCalls, aloneCalls - 6);
    EXPECT_LE(DifferingPixels(frame, alone, 6), frame.pixels.size() / 1000)
        << "batched and unbatched frames differ";
}

struct ChangeCase {
    const char* name;
    std::function<void(MeshRenderer&)> change;
    Vec3 lookAt;  // where the middle box's colour is looked for after the change
    Color32 expected;
    // Batch draws once settled: a box switched off leaves a gap in its batch, which then draws
    // the boxes either side of it; any other change takes the box out of the batch.
    int settledBatchDraws;
};

TEST_F(RenderTest, ChangesToABatchedObjectShowInTheNextFrame) {
    const Color32 black{0, 0, 0, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const ChangeCase cases[] = {
        {"hidden", [](MeshRenderer& r) { r.Object().SetActive(false); }, {4, 1, 0}, black, 2},
        {"renderer off", [](MeshRenderer& r) { r.SetEnabled(false); }, {4, 1, 0}, black, 2},
        {"moved away",
         [](MeshRenderer& r) {
             r.GetTransform().SetPosition({4, 0.5f, 3});
         },
         {4, 1, 0},
         black,
         1},
        {"moved here",
         [](MeshRenderer& r) {
             r.GetTransform().SetPosition({4, 0.5f, 3});
         },
         {4, 1, 3},
         red,
         1},
        {"repainted",
         [](MeshRenderer& r) { r.EditPropertyBlock().SetMainColor(Color::Blue()); },
         {4, 1, 0},
         blue,
         1},
        {"new material",
         [](MeshRenderer& r) { r.SetMaterial(Mat("Unlit", Color::Blue())); },
         {4, 1, 0},
         blue,
         1},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(200, 200);
        // All three on one ground cell, so that they make one batch.
        Camera* cam = MakeCamera({4, 10, 0}, {90, 0, 0});
        cam->orthographic = true;
        cam->orthographicSize = 5;
        auto red_mat = Mat("Unlit", Color::Red());
        MeshRenderer* left = MakeMesh("box", {1, 0.5f, 0}, Vec3::One(), red_mat);
        MeshRenderer* middle = MakeMesh("box", {4, 0.5f, 0}, Vec3::One(), red_mat);
        MakeMesh("box", {7, 0.5f, 0}, Vec3::One(), red_mat);
        Frame(3);
        ASSERT_EQ(renderer->Stats().staticBatchDraws, 1) << "the three boxes are one batch";
        ASSERT_TRUE(Near(PixelAt(*cam, {4, 1, 0}), red, 2));

        c.change(*middle);
        Frame();
        EXPECT_TRUE(Near(PixelAt(*cam, c.lookAt), c.expected, 2))
            << Describe(PixelAt(*cam, c.lookAt));
        EXPECT_TRUE(Near(PixelAt(*cam, {1, 1, 0}), red, 2)) << "the others still draw";

        // Once settled the unchanged ones are merged again; the changed one keeps drawing right.
        Frame(3);
        EXPECT_EQ(renderer->Stats().staticBatchDraws, c.settledBatchDraws);
        EXPECT_TRUE(Near(PixelAt(*cam, c.lookAt), c.expected, 2));
        left->GetTransform().SetPosition({1, 0.5f, -3});
        Frame();
        EXPECT_TRUE(Near(PixelAt(*cam, {1, 1, 0}), black, 2)) << "the new batch breaks too";
        EXPECT_TRUE(Near(PixelAt(*cam, {1, 1, -3}), red, 2));
    }
}

// Scenery switched by distance: two groups of boxes under their own parents, of different
// colours, on one ground cell. A group switched off and on again keeps drawing from the batch
// (its boxes never fall back to draws of their own).
TEST_F(RenderTest, ASwitchedGroupIsSwitchedWithinItsBatch) {
    Start(200, 200);
    Camera* cam = MakeCamera({4, 10, 0}, {90, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = 5;
    SceneObject* groups[2] = {engine->CreateObject("Near"), engine->CreateObject("Far")};
    const Color colors[2] = {Color::Red(), Color::Green()};
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 3; ++i) {
            MeshRenderer* box = MakeMesh("box", {1.0f + 3 * i, 0.5f, g * 3.0f + 0.5f}, Vec3::One(),
                                         Mat("Lit", colors[g]));
            box->GetTransform().SetParent(&groups[g]->GetTransform());
        }
    RenderSettings::ambientLight = Color::White();
    Frame(3);
    ASSERT_EQ(renderer->Stats().staticBatchDraws, 1) << "both colours share one batch";
    const int drawCalls = renderer->Stats().drawCalls;
    const Color32 black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        groups[0]->SetActive(false);
        Frame();
        EXPECT_TRUE(Near(PixelAt(*cam, {4, 1, 0.5f}), black, 2)) << "switched off at once";
        EXPECT_TRUE(Near(PixelAt(*cam, {4, 1, 3.5f}), green, 2));
        EXPECT_EQ(renderer->Stats().staticBatchDraws, 1);
        EXPECT_LE(renderer->Stats().drawCalls, drawCalls);
        Frame(2);
        groups[0]->SetActive(true);
        Frame();
        EXPECT_TRUE(Near(PixelAt(*cam, {4, 1, 0.5f}), red, 2)) << "back on at once";
        EXPECT_TRUE(Near(PixelAt(*cam, {7, 1, 3.5f}), green, 2));
        EXPECT_EQ(renderer->Stats().drawCalls, drawCalls) << "still drawn as one batch";
        Frame(2);
    }
    // Moved while off, a box is taken out of the batch when it is back on, and drawn where it
    // now stands.
    groups[0]->SetActive(false);
    Frame();
    groups[0]->GetTransform().SetPosition({0, 0, -3});
    groups[0]->SetActive(true);
    Frame();
    EXPECT_TRUE(Near(PixelAt(*cam, {4, 1, -2.5f}), red, 2))
        << Describe(PixelAt(*cam, {4, 1, -2.5f}));
    EXPECT_TRUE(Near(PixelAt(*cam, {4, 1, 0.5f}), black, 2));
}

// Colours are baked into a batch's vertices: a colour written to a shared material must still
// show on every object using it in the next frame.
TEST_F(RenderTest, RecolouringASharedMaterialShowsOnEveryBatchedObject) {
    Start(200, 200);
    Camera* cam = MakeCamera({4, 10, 0}, {90, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = 5;
    auto paint = Mat("Unlit", Color::Red());
    for (int i = 0; i < 3; ++i) MakeMesh("box", {1.0f + 3 * i, 0.5f, 0}, Vec3::One(), paint);
    MakeMesh("box", {4, 0.5f, 3}, Vec3::One(), Mat("Unlit", Color::Green()));
    Frame(3);
    ASSERT_EQ(renderer->Stats().staticBatchDraws, 1);
    paint->color = Color::Blue();
    Frame();
    for (float x : {1.0f, 4.0f, 7.0f})
        EXPECT_TRUE(Near(PixelAt(*cam, {x, 1, 0}), Color32{0, 0, 255, 255}, 2))
            << x << ": " << Describe(PixelAt(*cam, {x, 1, 0}));
    EXPECT_TRUE(Near(PixelAt(*cam, {4, 1, 3}), Color32{0, 255, 0, 255}, 2));
}

TEST_F(RenderTest, ACasterOutOfViewStillShadowsTheGroundInView) {
    // Looking straight down at the ground round the origin; a tall box stands behind the view
    // and the sun, travelling towards +z, throws its shadow forward into it.
    Camera* cam = MakeCamera({0, 5, 0}, {90, 0, 0});
    MakeMesh("plane", {}, Vec3::One(), Mat("Lit", Color::White()));
    MeshRenderer* tower = MakeMesh("box", {0, 4, -6}, {2, 8, 2}, Mat("Lit", Color::White()));
    Light* sun = MakeSun({50, 0, 0}, LightShadows::Hard);
    sun->shadowStrength = 0.8f;
    Frame();
    EXPECT_FALSE(Near(PixelAt(*cam, {0, 0, -1}), PixelAt(*cam, {0, 0, 2.5f}), 20))
        << "the tower's shadow reaches the view";
    int shadowed = Luma(PixelAt(*cam, {0, 0, -1})), lit = Luma(PixelAt(*cam, {0, 0, 2.5f}));
    EXPECT_LT(shadowed, lit * 0.7) << "shadowed " << shadowed << ", lit " << lit;

    // Moved ahead of the view, its shadow falls away from it: inside the shadow map's box, but
    // it costs no draw.
    const int casting = renderer->Stats().shadowDrawCalls;
    tower->GetTransform().SetPosition({0, 4, 12});
    Frame();
    EXPECT_LT(renderer->Stats().shadowDrawCalls, casting);
}

}  // namespace
}  // namespace furrow::test
