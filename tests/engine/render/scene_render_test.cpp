// Pixels of small scenes built in code: clearing, lighting, culling, targets, framing, mirror,
// shadows, and the will-render hook.
#include "core/script.h"
#include "engine/render/graphics.h"
#include "engine/render/terrain_renderer.h"
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

TEST_F(RenderTest, ClearsToTheCameraBackgroundAndSkyboxWithoutMaterialAlsoDoes) {
    Camera* cam = MakeCamera({0, 0, -10}, {}, {0.2f, 0.4f, 0.6f, 1});
    // Start has reset RenderSettings and this test sets no sky material, so the Skybox pass has to
    // fall back to the background colour: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153.
    for (CameraClearFlags flags : {CameraClearFlags::SolidColor, CameraClearFlags::Skybox}) {
        cam->clearFlags = flags;
        Frame();
        for (auto [x, y] : {std::pair{0, 0}, {199, 99}, {100, 50}})
            EXPECT_TRUE(Near(Pixel(x, y), {51, 102, 153, 255}, 2)) << Describe(Pixel(x, y));
    }
}

TEST_F(RenderTest, SkyboxMaterialDrawsAGradientBrighterAtTheHorizon) {
    Camera* cam = MakeCamera({0, 1, 0}, {0, 0, 0});
    cam->clearFlags = CameraClearFlags::Skybox;
    cam->fieldOfView = 90;
    RenderSettings::skybox = Mat("Skybox", {0.1f, 0.2f, 0.6f, 1});
    RenderSettings::skybox->SetColor("_HorizonColor", {0.9f, 0.9f, 0.9f, 1});
    Frame();
    // The camera looks level, so the horizon lies between rows 49 and 50 of 100. Row 51 is just
    // above it, and row 99 looks almost 45° up, half of the 90° field of view.
    Color32 top = Pixel(100, 99), horizon = Pixel(100, 51);
    EXPECT_GT(Luma(horizon), Luma(top) + 60) << Describe(horizon) << " vs " << Describe(top);
    // The sky colour has far more blue than red while the horizon colour is grey, so this shows
    // that the top has kept the sky colour.
    EXPECT_GT(top.b, top.r);
}

// A mesh given the sky's material draws flat in its colour, as the unlit shader would (the sky's
// gradient is for the background only, and no other program may take its place).
TEST_F(RenderTest, AMeshWithTheSkyMaterialDrawsAsUnlit) {
    Camera* cam = MakeCamera({0, 0, -3}, {});
    // The sun makes the test tell shaders apart: a lit shader would shade the box, whereas the
    // unlit one ignores the light.
    MakeSun({30, 30, 0});
    auto* box = MakeMesh("box", {}, Vec3::One(), Mat("Skybox", {0.8f, 0.2f, 0.1f, 1}));
    Frame();
    // The colour is kept by value because the next Frame replaces the picture it was read from.
    const Color32 sky = PixelAt(*cam, {0, 0, -0.5f});
    box->SetMaterial(Mat("Unlit", {0.8f, 0.2f, 0.1f, 1}));
    Frame();
    EXPECT_TRUE(Near(sky, PixelAt(*cam, {0, 0, -0.5f}), 2)) << Describe(sky);
}

// The sun travels along +x or +z; the camera sees the box's −x face on the left and its −z face
// on the right of the picture. Only the face the sun meets is brighter than ambient.
TEST_F(RenderTest, LitBoxIsBrighterOnTheSunsSide) {
    Camera* cam = MakeCamera({-3, 1.2f, -3}, {0, 45, 0});
    cam->GetTransform().LookAt({0, 0, 0});
    MakeMesh("box", {}, Vec3::One(), Mat("Lit", Color::White()));
    // This heading is replaced in the loop before the first frame is drawn.
    Light* sun = MakeSun({0, 90, 0});
    struct Case {
        float heading;
        bool leftFaceLit;
    };
    // Heading 90 sends the light along +x onto the −x face, heading 0 along +z onto the −z face.
    // The 10° pitch only tilts it downwards, so the other visible face stays edge-on to the light
    // and gets none of it.
    for (Case c : {Case{90, true}, Case{0, false}}) {
        sun->GetTransform().SetEulerAngles({10, c.heading, 0});
        Frame();
        int minusX = Luma(PixelAt(*cam, {-0.5f, 0, 0})),
            minusZ = Luma(PixelAt(*cam, {0, 0, -0.5f}));
        if (c.leftFaceLit)
            EXPECT_GT(minusX, minusZ + 80) << "sun heading " << c.heading;
        else
            EXPECT_GT(minusZ, minusX + 80) << "sun heading " << c.heading;
        // Ambient 0.2 × 255 = 51 on a white material.
        EXPECT_NEAR(std::min(minusX, minusZ), 51, 6) << "the unlit face shows ambient light only";
    }
}

TEST_F(RenderTest, RecalculatedBoxNormalsPointOutwards) {
    auto box = MeshLibrary::Build("box");
    // Emptied first, so that the normals the mesh was built with cannot satisfy the checks below.
    box->normals.clear();
    box->RecalculateNormals();
    ASSERT_EQ(box->normals.size(), box->positions.size());
    // The box is centred on the origin, so each vertex position itself points outwards. With half
    // a metre to each face, a face normal gives a dot product of 0.5 and a normal averaged over a
    // corner about 0.87; one pointing inwards gives a negative value.
    for (size_t i = 0; i < box->positions.size(); ++i)
        EXPECT_GT(Dot(box->normals[i], box->positions[i]), 0.2f) << "vertex " << i;
}

// A plane faces +y: seen from above it is a front face, from below a back face.
TEST_F(RenderTest, FrontFacesSurviveCullingAndInvertedCullingShowsBackFaces) {
    Camera* cam = MakeCamera({0, 5, 0}, {90, 0, 0});
    auto* plane = MakeMesh("plane", {}, Vec3::One(), Mat("Unlit", Color::Red()));
    plane->GetMesh()->RecalculateNormals();
    struct Case {
        bool fromAbove, inverted, visible;
    };
    // The plane is visible exactly when `fromAbove` and `inverted` differ, so the four cases cover
    // both sides under both culling modes.
    for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false},
                   Case{false, true, true}}) {
        cam->GetTransform().SetPosition({0, c.fromAbove ? 5.0f : -5.0f, 0});
        // Pitch 90 looks straight down and −90 straight up, so the camera faces the plane from
        // either side.
        cam->GetTransform().SetEulerAngles({c.fromAbove ? 90.0f : -90.0f, 0, 0});
        // A static flag shared by all cameras; TearDown sets it back to false.
        Camera::invertCulling = c.inverted;
        Frame();
        Color32 p = Pixel(100, 50);
        EXPECT_EQ(p.r > 200, c.visible) << "from " << (c.fromAbove ? "above" : "below")
                                        << ", inverted " << c.inverted << ": " << Describe(p);
    }
}

TEST_F(RenderTest, CullingMaskHidesALayerAndOnlyDrawnObjectsHearWillRender) {
    RegisterType<WillRenderCounter>("WillRenderCounter");
    Camera* cam = MakeCamera({0, 0, -10}, {});
    cam->orthographic = true;
    auto* shown = MakeMesh("box", {-3, 0, 0}, {2, 2, 2}, Mat("Unlit", Color::Green()));
    auto* hidden = MakeMesh("box", {3, 0, 0}, {2, 2, 2}, Mat("Unlit", Color::Red()));
    hidden->Object().SetLayer(8);
    auto* shownHook = shown->Object().AddComponent<WillRenderCounter>();
    auto* hiddenHook = hidden->Object().AddComponent<WillRenderCounter>();
    // Clears bit 8 alone, so the camera leaves out layer 8, where the hidden box is, and still
    // draws the others.
    cam->cullingMask = ~(1 << 8);
    Frame();
    EXPECT_GT(PixelAt(*cam, {-3, 0, 0}).g, 200);
    EXPECT_TRUE(Near(PixelAt(*cam, {3, 0, 0}), {0, 0, 0, 255}, 2))
        << Describe(PixelAt(*cam, {3, 0, 0}));
    // One camera drew one frame, hence exactly one call.
    EXPECT_EQ(shownHook->calls, 1);
    EXPECT_EQ(hiddenHook->calls, 0);
    // −1 has all bits set, so every layer is drawn again.
    cam->cullingMask = -1;
    Frame();
    EXPECT_GT(PixelAt(*cam, {3, 0, 0}).r, 200);
    // The count runs on from the first frame, so 1 means that the hook was silent while the box
    // was masked.
    EXPECT_EQ(hiddenHook->calls, 1);
}

TEST_F(RenderTest, TargetTextureCameraFillsItsTextureAndNotTheScreenAndRendersOnDemand) {
    Camera* screenCam = MakeCamera({0, 0, -10}, {}, {1, 0, 0, 1});
    Camera* texCam = MakeCamera({0, 0, -10}, {}, {0, 1, 0, 1});
    // A higher depth draws later. If this camera wrote to the screen, its green would cover the
    // red that is checked below.
    texCam->depth = 1;
    texCam->targetTexture = std::make_shared<RenderTexture>(64, 32);
    MakeMesh("box", {}, {2, 2, 2}, Mat("Unlit", Color::Blue()));
    Frame();
    PixelImage tex = renderer->ReadTexture(*texCam->targetTexture);
    ASSERT_EQ(tex.width, 64);
    EXPECT_TRUE(Near(tex.At(2, 2), {0, 255, 0, 255}, 2)) << Describe(tex.At(2, 2));
    // (32, 16) is the middle of the 64 × 32 texture, where the box is; (2, 2) is a corner showing
    // only background.
    EXPECT_GT(tex.At(32, 16).b, 200) << "the box shows in the texture";
    EXPECT_TRUE(Near(Pixel(2, 2), {255, 0, 0, 255}, 2))
        << "the later camera must not draw to the screen";
    EXPECT_GT(Pixel(100, 50).b, 200) << "the screen camera sees the box too";

    // A disabled camera draws only when asked.
    auto onDemand = std::make_shared<RenderTexture>(16, 16);
    Camera* idle = MakeCamera({0, 0, -10}, {}, {1, 1, 0, 1});
    idle->targetTexture = onDemand;
    idle->SetEnabled(false);
    Frame();
    // The frame has run without the disabled camera, so the texture is still black rather than
    // yellow.
    EXPECT_TRUE(Near(renderer->ReadTexture(*onDemand).At(1, 1), {0, 0, 0, 255}, 2));
    // Render draws at once: the texture is read straight afterwards, with no Frame in between.
    idle->Render();
    EXPECT_TRUE(Near(renderer->ReadTexture(*onDemand).At(1, 1), {255, 255, 0, 255}, 2));
    (void)screenCam;
}

// 200 × 100 pixels. Orthographic size 5: 10 px a metre. Perspective 90°: the box's front face
// 4 m away spans 12.5 px a metre about the centre.
TEST_F(RenderTest, OrthographicAndPerspectiveCamerasFrameAKnownBox) {
    QualitySettings::SetQualityLevel(0);
    Camera* cam = MakeCamera({0, 0, -10}, {});
    struct Case {
        bool ortho;
        Vec3 camPos, boxPos, boxScale;
        float left, right, bottom, top;  // expected pixel extents
    };
    // Orthographic: the box spans x 2..4 m and y −1..3 m, and with the centre at pixel (100, 50)
    // and 10 px a metre that is 120..140 by 40..80. Perspective: the front face reaches 1 m either
    // side of the centre, so 100 ± 12.5 by 50 ± 12.5.
    for (const Case& c :
         {Case{true, {0, 0, -10}, {3, 1, 0}, {2, 4, 1}, 120, 140, 40, 80},
          Case{false, {0, 0, -5}, {0, 0, 0}, {2, 2, 2}, 87.5f, 112.5f, 37.5f, 62.5f}}) {
        cam->orthographic = c.ortho;
        cam->orthographicSize = 5;
        cam->fieldOfView = 90;
        cam->GetTransform().SetPosition(c.camPos);
        auto* box = MakeMesh("box", c.boxPos, c.boxScale, Mat("Unlit", Color::White()));
        Frame();
        int yMid = static_cast<int>((c.bottom + c.top) / 2),
            xMid = static_cast<int>((c.left + c.right) / 2);
        std::string what = c.ortho ? "orthographic" : "perspective";
        // Each edge is probed once inside and once outside, one to two pixels away from it, so
        // rounding at the edge cannot decide the result. For the left edge at 120 the probes are
        // pixels 121 and 117.
        EXPECT_GT(Pixel(static_cast<int>(c.left + 1.5f), yMid).r, 200) << what;
        EXPECT_LT(Pixel(static_cast<int>(c.left - 2.5f), yMid).r, 20) << what;
        EXPECT_GT(Pixel(static_cast<int>(c.right - 2.5f), yMid).r, 200) << what;
        EXPECT_LT(Pixel(static_cast<int>(c.right + 1.5f), yMid).r, 20) << what;
        EXPECT_GT(Pixel(xMid, static_cast<int>(c.bottom + 1.5f)).r, 200) << what;
        EXPECT_LT(Pixel(xMid, static_cast<int>(c.bottom - 2.5f)).r, 20) << what;
        EXPECT_GT(Pixel(xMid, static_cast<int>(c.top - 2.5f)).r, 200) << what;
        EXPECT_LT(Pixel(xMid, static_cast<int>(c.top + 1.5f)).r, 20) << what;
        // Without this the box would still be in the scene when the next case is drawn.
        engine->DestroyNow(&box->Object());
    }
}

// The mirror quad covers the right half of the screen; it shows the texel under each screen
// position, not the one its own texture coordinates would pick.
TEST_F(RenderTest, MirrorSamplesItsReflectionTextureAtScreenPosition) {
    QualitySettings::SetQualityLevel(0);
    Camera* cam = MakeCamera({0, 0, -10}, {});
    cam->orthographic = true;
    auto tex = std::make_shared<Texture2D>(2, 2);
    // Point filtering keeps the four texels as flat quarters; blending would mix their colours at
    // the sampled positions.
    tex->filterMode = FilterMode::Point;
    tex->SetPixel(0, 0, {255, 0, 0, 255});
    tex->SetPixel(1, 0, {0, 255, 0, 255});
    tex->SetPixel(0, 1, {0, 0, 255, 255});
    tex->SetPixel(1, 1, {255, 255, 255, 255});
    auto mirror = Mat("Mirror", Color::White());
    mirror->SetTexture("_ReflectionTex", tex);
    // A box 10 × 10 m whose front face spans x 0..10 m: the right half of the 20 × 10 m view.
    MakeMesh("box", {5, 0, 0}, {10, 10, 1}, mirror);
    Frame();
    // Pixel (120, 25) is at 0.6 of the screen's width and 0.25 of its height, which is texel (1,
    // 0), green. It is only a fifth of the way across the box's own face, so the two ways of
    // sampling can be told apart. Pixel (180, 75) gives 0.9 and 0.75, texel (1, 1), white.
    EXPECT_TRUE(Near(Pixel(120, 25), {0, 255, 0, 255}, 3)) << Describe(Pixel(120, 25));
    EXPECT_TRUE(Near(Pixel(180, 75), {255, 255, 255, 255}, 3)) << Describe(Pixel(180, 75));
    EXPECT_TRUE(Near(Pixel(50, 25), {0, 0, 0, 255}, 3)) << "left half is background";

    MaterialPropertyBlock block;
    auto other = std::make_shared<Texture2D>(1, 1);
    // A single orange texel gives the same colour wherever it is sampled, so only the choice of
    // texture is tested here.
    other->Fill({255, 128, 0, 255});
    block.SetTexture("_ReflectionTex", other);
    // The mirror is the only mesh in this scene; with a second one the search could return the
    // wrong renderer.
    MeshRenderer* r = engine->FindObjectOfType<MeshRenderer>();
    r->SetPropertyBlock(block);
    Frame();
    EXPECT_TRUE(Near(Pixel(120, 25), {255, 128, 0, 255}, 3))
        << "a property block overrides the material";
}

TEST_F(RenderTest, ShadowDarkensTheGroundUnderABox) {
    // Looking straight down; the sun comes in at 60° travelling towards +z, so the shadow of a
    // box floating 1–2 m up falls on z 0.5..1.6 beyond its own footprint.
    Camera* cam = MakeCamera({0, 10, 0}, {90, 0, 0});
    cam->orthographic = true;
    // The view is 8 m high, from z −4 to 4, so both sample points are inside it.
    cam->orthographicSize = 4;
    MakeMesh("plane", {}, Vec3::One(), Mat("Lit", Color::White()));
    MakeMesh("box", {0, 1.5f, 0}, Vec3::One(), Mat("Lit", Color::White()));
    Light* sun = MakeSun({60, 0, 0}, LightShadows::Soft);
    sun->shadowStrength = 0.8f;
    Frame();
    // A point at height h throws its shadow h / tan 60°, about 0.58 h, further along z. The box's
    // far top edge, 2 m up at z 0.5, lands near 1.65, so 1.2 is in shadow and clear of the box
    // itself. The point at −2.5 lies on the side the sun comes from.
    int shadowed = Luma(PixelAt(*cam, {0, 0, 1.2f})), lit = Luma(PixelAt(*cam, {0, 0, -2.5f}));
    EXPECT_LT(shadowed, lit * 0.7) << "shadowed " << shadowed << ", lit " << lit;
    // Ambient alone gives 51, so a floor of 40 leaves some slack and still fails if the shadow
    // goes black.
    EXPECT_GT(shadowed, 40) << "ambient light stays in the shadow";

    sun->shadows = LightShadows::None;
    Frame();
    EXPECT_NEAR(Luma(PixelAt(*cam, {0, 0, 1.2f})), lit, 4) << "no shadow without shadows";
    // Soft shadows are turned on again so that the quality level alone has to remove them. `lit`
    // from the first frame stays the reference.
    sun->shadows = LightShadows::Soft;
    QualitySettings::SetQualityLevel(0);
    Frame();
    EXPECT_NEAR(Luma(PixelAt(*cam, {0, 0, 1.2f})), lit, 4) << "quality level 0 draws no shadows";
}

TEST_F(RenderTest, ImmediateDrawsShowForOneFrameAndOnlyForTheirCamera) {
    Camera* cam = MakeCamera({0, 0, -10}, {});
    cam->orthographic = true;
    // It stands where the first camera does, so a mesh drawn for every camera would show in the
    // middle of its texture.
    Camera* other = MakeCamera({0, 0, -10}, {});
    other->targetTexture = std::make_shared<RenderTexture>(20, 10);
    auto box = MeshLibrary::Build("box");
    // The scale of 4 makes the box reach 2 m either side of the origin, over the middle pixel that
    // is checked.
    Graphics::DrawMesh(box, Mat4::TRS({0, 0, 0}, Quat::Identity(), {4, 4, 4}),
                       Mat("Unlit", Color::Green()), 0, cam);
    Frame();
    EXPECT_GT(Pixel(100, 50).g, 200);
    EXPECT_LT(renderer->ReadTexture(*other->targetTexture).At(10, 5).g, 20)
        << "drawn for one camera only";
    // Nothing is submitted again before this frame, so a green centre would mean that the earlier
    // draw was kept.
    Frame();
    EXPECT_LT(Pixel(100, 50).g, 20) << "gone the next frame";
}

TEST_F(RenderTest, TerrainDrawsItsHeightsAndTreesUpToTheirDistance) {
    QualitySettings::SetQualityLevel(3);
    // The background is pure blue, so more green than blue at a pixel means that terrain was drawn
    // there.
    Camera* cam = MakeCamera({10, 30, 10}, {90, 0, 0}, {0, 0, 1, 1});
    cam->orthographic = true;
    cam->orthographicSize = 10;
    MakeSun({90, 0, 0});
    SceneObject* o = engine->CreateObject("Terrain");
    auto* terrain = o->AddComponent<TerrainRenderer>();
    // Three samples a side make nine heights. They are fractions of the 10 m height, so 0.1 puts
    // the whole ground at 1 m, as the next check confirms.
    terrain->SetHeights(3, {20, 10, 20}, std::vector<float>(9, 0.1f));
    EXPECT_NEAR(terrain->SampleHeight({10, 0, 10}), 1.0f, 1e-4f);
    terrain->treePrototypes.push_back({MeshLibrary::Build("tree"), Mat("Lit", Color::White())});
    // Tree positions are fractions of the terrain's size: 0.25 and 0.5 of 20 m place this tree at
    // x 5, z 10. The prototype's material is white, so the red can only come from the instance.
    terrain->Trees().Add({{0.25f, 0, 0.5f}, 0, {255, 0, 0, 255}});
    terrain->Trees().Add({{0.75f, 0, 0.5f}, 0, {255, 0, 0, 255}});
    terrain->MarkInstancesChanged();
    Frame();
    Color32 ground = PixelAt(*cam, {10, 1, 2});
    EXPECT_GT(ground.g, ground.b) << "the terrain covers the view: " << Describe(ground);
    // The view is orthographic and straight down, so the height of 4 m does not move the pixel; x
    // 5, z 10 is the first tree.
    Color32 tree = PixelAt(*cam, {5, 4, 10});
    EXPECT_GT(tree.r, tree.g) << "the per-instance colour tints the tree: " << Describe(tree);
    // At least one call for the terrain and one for the trees.
    EXPECT_GE(renderer->Stats().drawCalls, 2);

    terrain->treeDistance = 15;  // the camera is 26 m above the trees, so they drop out
    Frame();
    Color32 noTree = PixelAt(*cam, {5, 4, 10});
    // The pixel that was red has to match the ground sampled before the distance was cut.
    EXPECT_TRUE(Near(noTree, ground, 12)) << Describe(noTree) << " vs " << Describe(ground);
}

TEST_F(RenderTest, ObliqueNearPlaneMapsThePlaneToTheNearClipAndKeepsXY) {
    Camera* cam = MakeCamera({}, {});
    Mat4 p = cam->ProjectionMatrix();
    // Keep what lies beyond 5 m, tilted: the plane −z − 0.3x − 5 = 0 in camera space.
    Vec4 plane{-0.3f, 0, -1, -5};
    Mat4 o = cam->CalculateObliqueMatrix(plane);
    // All three points lie on the plane; the second gives 5.3 − 0.3 − 5 = 0, the third 4.4 + 0.6 −
    // 5 = 0. In OpenGL clip space the near plane is z / w = −1, so each must land there.
    for (Vec3 onPlane : {Vec3{0, 0, -5}, Vec3{1, 0.5f, -5.3f}, Vec3{-2, -1, -4.4f}}) {
        Vec4 clip = o * Vec4{onPlane.x, onPlane.y, onPlane.z, 1};
        EXPECT_NEAR(clip.z / clip.w, -1.0f, 1e-3f);
    }
    // Only row 2, which yields depth, may differ. Rows 0, 1 and 3 give x, y and w, so leaving them
    // exactly equal keeps every point at the same place on the screen.
    for (int r : {0, 1, 3})
        for (int c = 0; c < 4; ++c) EXPECT_EQ(o.m[r][c], p.m[r][c]);
}

TEST_F(RenderTest, MainCameraIsTheEnabledOneTaggedMainCamera) {
    Camera* untagged = MakeCamera({}, {});
    Camera* disabled = MakeCamera({}, {});
    disabled->Object().SetTag("MainCamera");
    disabled->SetEnabled(false);
    // One camera is enabled without the tag and the other has the tag but is disabled. Neither
    // qualifies, and the result is null rather than some other camera.
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* main = MakeCamera({}, {});
    main->Object().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), main);
    (void)untagged;
}

}  // namespace
}  // namespace furrow::test
