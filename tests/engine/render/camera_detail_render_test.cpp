// A camera drawing a cheap picture (a map from above): no terrain trees, no renderers narrower
// than its footprint in both directions, no will-render hooks, mirrors in their tint.
#include "engine/render/terrain_renderer.h"
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

TEST_F(RenderTest, ACheapCameraLeavesOutTreesSmallThingsHooksAndReflections) {
    RegisterType<WillRenderCounter>("WillRenderCounter");
    Start(200, 200);
    renderer->SetStaticBatching(false);  // merged scenery always shows; here each box is alone
    // Straight down over a 20 m square: 10 pixels a metre, +x right, +z up the picture.
    Camera* cam = MakeCamera({10, 40, 10}, {90, 0, 0}, {0, 0, 1, 1});
    cam->orthographic = true;
    cam->orthographicSize = 10;
    SceneObject* o = engine->CreateObject("Terrain");
    o->GetTransform().SetPosition({0, -1, 0});
    auto* terrain = o->AddComponent<TerrainRenderer>();
    terrain->material = AssetRef<Material>("ground", Mat("Unlit", Color::Green()));
    terrain->SetHeights(3, {20, 10, 20}, std::vector<float>(9, 0));
    terrain->treePrototypes.push_back(
        {MeshLibrary::Build("tree"), Mat("VertexColor", Color::White())});
    terrain->Trees().Add({{0.25f, 0, 0.25f}, 0, {255, 255, 255, 255}});
    terrain->MarkInstancesChanged();
    auto* wide = MakeMesh("box", {15, 0, 15}, {4, 1, 4}, Mat("Unlit", Color::Red()));
    MakeMesh("box", {15, 0, 5}, {1, 6, 1}, Mat("Unlit", Color::Red()));
    MakeMesh("box", {10, 0, 10}, {0.3f, 0.3f, 6}, Mat("Unlit", Color::Red()));
    // The mirror shows its reflection times its tint.
    auto mirror = Mat("Mirror", Color{0.5f, 0.5f, 1, 1});
    auto* pond = MakeMesh("box", {5, 0, 15}, {4, 0.2f, 4}, mirror);
    auto reflection = std::make_shared<Texture2D>(1, 1);
    reflection->Fill({255, 255, 0, 255});
    pond->EditPropertyBlock().SetTexture("_ReflectionTex", reflection);
    auto* hook = wide->Object().AddComponent<WillRenderCounter>();

    struct Case {
        bool cheap;
        bool tree, post, rail;
        int hookCalls;
        Color32 pond;
    };
    const Color32 reflected{128, 128, 0, 255}, tint{128, 128, 255, 255};
    const Case cases[] = {
        {false, true, true, true, 1, reflected},
        {true, false, false, true, 0, tint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cheap ? "cheap" : "full");
        cam->drawTerrainDetail = !c.cheap;
        cam->minFootprint = c.cheap ? 3 : 0;
        cam->sendWillRender = !c.cheap;
        hook->calls = 0;
        Frame();
        auto red = [&](Vec3 at) { return Near(PixelAt(*cam, at), {255, 0, 0, 255}, 8); };
        EXPECT_TRUE(red({15, 0.5f, 15})) << "a 4 m box always shows";
        EXPECT_EQ(red({15, 3, 5}), c.post) << "a 1 m post, 6 m tall";
        EXPECT_EQ(red({10, 0.2f, 12}), c.rail) << "a 6 m rail, 0.3 m wide";
        EXPECT_EQ(!Near(PixelAt(*cam, {5, 1, 5}), {0, 255, 0, 255}, 8), c.tree)
            << "the tree over the ground: " << Describe(PixelAt(*cam, {5, 1, 5}));
        EXPECT_TRUE(Near(PixelAt(*cam, {8, -1, 3}), {0, 255, 0, 255}, 8))
            << "the ground always shows: " << Describe(PixelAt(*cam, {8, -1, 3}));
        EXPECT_EQ(hook->calls, c.hookCalls);
        EXPECT_TRUE(Near(PixelAt(*cam, {5, 0.1f, 15}), c.pond, 12))
            << "the mirror: " << Describe(PixelAt(*cam, {5, 0.1f, 15}));
    }
}

}  // namespace
}  // namespace furrow::test
