// A render texture sampled a frame late: what samples it (a HUD image, a material) shows the
// picture of the frame before, from a copy taken as the next frame starts; one sampled at once
// shows this frame's.
#include "core/ui.h"
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

class RenderTextureTest : public RenderTest {
public:
    // A camera painting the texture in its background colour, drawn before the screen's camera.
    void Build(bool frameLate) {
        texture = std::make_shared<RenderTexture>(32, 32, 16);
        texture->sampledFrameLate = frameLate;
        painter = MakeCamera({0, 50, 0}, {}, Color::Red());
        painter->depth = -1;
        painter->targetTexture = texture;
        MakeCamera({0, 0, -10}, {});
    }
    std::shared_ptr<RenderTexture> texture;
    Camera* painter = nullptr;
};

TEST_F(RenderTextureTest, AFrameLateTextureShowsThePreviousFramesPictureInTheHudAndOnAMesh) {
    struct Case {
        bool frameLate;
        Color32 firstFrame, secondFrame;
    };
    const Color32 black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
    const Case cases[] = {
        {false, red, green},
        // The first frame shows the cleared texture, never undefined memory.
        {true, black, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameLate ? "frame late" : "at once");
        Start(200, 100);
        Build(c.frameLate);
        // Left half: a HUD image; right half: an unlit quad with the texture.
        SceneObject* canvas = engine->CreateObject("Canvas");
        canvas->AddComponent<Canvas>()->referenceResolution = {200, 100};
        SceneObject* shown = engine->CreateObject("Shown", &canvas->GetTransform());
        UIRect* rect = shown->AddComponent<UIRect>();
        rect->anchoredPosition = {-50, 0};
        rect->sizeDelta = {100, 100};
        Image* image = shown->AddComponent<Image>();
        image->texture = texture;
        auto material = Mat("Unlit", Color::White());
        material->mainTexture = texture;
        MakeMesh("plane", {5.8f, 0, 0}, {0.4f, 1, 0.4f}, material, {-90, 0, 0});

        Frame();
        EXPECT_TRUE(Near(Pixel(50, 50), c.firstFrame, 4)) << "HUD " << Describe(Pixel(50, 50));
        EXPECT_TRUE(Near(Pixel(150, 50), c.firstFrame, 4)) << "mesh " << Describe(Pixel(150, 50));
        painter->backgroundColor = Color::Green();
        Frame();
        EXPECT_TRUE(Near(Pixel(50, 50), c.secondFrame, 4)) << "HUD " << Describe(Pixel(50, 50));
        EXPECT_TRUE(Near(Pixel(150, 50), c.secondFrame, 4)) << "mesh " << Describe(Pixel(150, 50));
        // The texture itself holds this frame's picture.
        EXPECT_TRUE(Near(renderer->ReadTexture(*texture).At(4, 4), green, 4));
    }
}

// A camera that stops drawing leaves its last picture on show (nothing copies over it).
TEST_F(RenderTextureTest, AFrameLateTextureKeepsItsLastPictureWhenItsCameraStops) {
    Build(true);
    SceneObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>()->referenceResolution = {200, 100};
    SceneObject* shown = engine->CreateObject("Shown", &canvas->GetTransform());
    shown->AddComponent<UIRect>()->sizeDelta = {200, 100};
    shown->AddComponent<Image>()->texture = texture;
    Frame(2);
    painter->SetEnabled(false);
    Frame(3);
    EXPECT_TRUE(Near(Pixel(100, 50), {255, 0, 0, 255}, 4)) << Describe(Pixel(100, 50));
}

}  // namespace
}  // namespace furrow::test
