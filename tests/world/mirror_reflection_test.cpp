// The mirror through the real GL renderer on an offscreen context: what it shows, what it owns.
#include "world/mirror_reflection.h"

#include <climits>
#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/log_capture.h"
#include "world/world_types.h"

namespace furrow::test {
namespace {

// On something the mirror reflects: writes down the pixel lights a reflection camera is allowed.
class PixelLightProbe : public Script {
public:
    Ref<MirrorReflection> mirror;
    void OnWillRender(Camera& camera) override {
        if (mirror && camera.targetTexture && camera.targetTexture == mirror->ReflectionTexture())
            insideReflection = camera.PixelLightCount();
    }
    int insideReflection = -1;
};

class MirrorTest : public RenderTest {
public:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterWorldTypes();
        RegisterType<PixelLightProbe>("PixelLightProbe");
        QualitySettings::SetQualityLevel(3);
    }

    MirrorReflection* MakeMirror(Vec3 position, Vec3 euler, Vec3 scale = {1, 1, 1}) {
        MeshRenderer* r = MakeMesh("plane", position, scale, Mat("Mirror", Color::White()), euler);
        return r->Object().AddComponent<MirrorReflection>();
    }
    // Where the camera sees the mirror image of `world`, in pixels.
    static Vec3 ImageOf(const Camera& cam, const MirrorReflection& mirror, Vec3 world) {
        Vec3 n = mirror.GetTransform().Up();
        Vec3 p = mirror.GetTransform().Position();
        Mat4 r = MirrorReflection::CalculateReflectionMatrix(
            {n.x, n.y, n.z, -Dot(n, p) - mirror.m_ClipPlaneOffset});
        return cam.WorldToScreenPoint(r.MultiplyPoint(world));
    }
    Color32 At(Vec3 screen) const {
        return frame.At(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
};

bool Reddish(Color32 c) {
    return c.r > 150 && c.g < 60 && c.b < 60;
}
bool Greenish(Color32 c) {
    return c.g > 150 && c.r < 60 && c.b < 60;
}

// A floor mirror (a pond) under a red box stacked on a green one, and a wall mirror seen at an
// angle with a red box left of it and a green one right. Each box shows where its mirror image
// lies, so the image is upside down under the floor and left and right keep their world sides on
// the wall; a yellow box behind each mirror is cut by the near plane and never shows; the sky
// shows as sky (the oblique near plane once turned it into the ground colour).
TEST_F(MirrorTest, ShowsObjectsInFrontOfItMirroredAndNothingBehindIt) {
    struct Case {
        const char* name;
        Vec3 mirrorPos, mirrorEuler, cameraPos, cameraEuler;
        Vec3 red, green, behind, skyward;  // skyward: in front, with only sky beyond it
    };
    const Case cases[] = {
        {"floor",
         {0, 0, 0},
         {0, 0, 0},
         {0, 3, -8},
         {25, 0, 0},
         {0, 1.5f, 0},
         {0, 0.5f, 0},
         {0, -1.2f, 1},
         {1, 3, 2}},
        {"wall",
         {0, 0, 0},
         {-90, 0, 0},
         {-3, 0.5f, -9},
         {0, 15, 0},
         {-1.5f, 0, -1.5f},
         {1.8f, 0, -1.5f},
         {-0.5f, 0, 1.5f},
         {1, 3, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(200, 150);
        RegisterWorldTypes();
        Camera* cam = MakeCamera(c.cameraPos, c.cameraEuler, {0, 0, 0, 1});
        cam->clearFlags = CameraClearFlags::Skybox;
        RenderSettings::skybox = Mat("Skybox", Color{0.1f, 0.3f, 0.9f, 1});
        MirrorReflection* mirror = MakeMirror(c.mirrorPos, c.mirrorEuler);
        MakeMesh("box", c.red, {0.8f, 0.8f, 0.8f}, Mat("Unlit", Color::Red()));
        MakeMesh("box", c.green, {0.8f, 0.8f, 0.8f}, Mat("Unlit", Color::Green()));
        MakeMesh("box", c.behind, {1.5f, 1.5f, 1.5f}, Mat("Unlit", Color::Yellow()));
        Frame(2);

        Vec3 redImage = ImageOf(*cam, *mirror, c.red), greenImage = ImageOf(*cam, *mirror, c.green);
        EXPECT_TRUE(Reddish(At(redImage))) << Describe(At(redImage));
        EXPECT_TRUE(Greenish(At(greenImage))) << Describe(At(greenImage));
        Vec3 redBox = cam->WorldToScreenPoint(c.red), greenBox = cam->WorldToScreenPoint(c.green);
        EXPECT_TRUE(Reddish(At(redBox))) << "the box itself " << Describe(At(redBox));
        if (c.mirrorEuler.x == 0) {
            EXPECT_GT(redBox.y, greenBox.y);
            EXPECT_LT(redImage.y, greenImage.y) << "upside down in the pond";
        } else {
            EXPECT_LT(redImage.x, greenImage.x) << "left stays left on the wall";
        }
        Color32 sky = At(ImageOf(*cam, *mirror, c.skyward));
        EXPECT_GT(sky.b, sky.r + 60) << "the sky above, seen in the mirror " << Describe(sky);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                Color32 p = frame.At(x, y);
                ASSERT_FALSE(p.r > 150 && p.g > 150 && p.b < 80)
                    << "yellow from behind the mirror at " << x << ", " << y;
            }
        EXPECT_FALSE(MirrorReflection::IsInsideRendering());
    }
}

// Two viewing cameras get a reflection camera each, named after both, drawing into the one shared
// texture without pixel lights; a destroyed viewer's reflection camera goes; disabling frees the
// texture (nothing else holds it) and every camera, and enabling makes them anew.
TEST_F(MirrorTest, OwnsOneTextureAndACameraPerViewerUntilDisabled) {
    Camera* cam = MakeCamera({0, 3, -8}, {25, 0, 0});
    Camera* other = MakeCamera({0, 3, -8}, {25, 0, 0});
    other->targetTexture = std::make_shared<RenderTexture>(64, 48);
    MirrorReflection* mirror = MakeMirror({}, {});
    auto* probe = MakeMesh("box", {0, 1, 0}, Vec3::One(), Mat("Unlit", Color::Red()))
                      ->Object()
                      .AddComponent<PixelLightProbe>();
    probe->mirror = mirror;
    ASSERT_GT(cam->PixelLightCount(), 0);
    Frame();
    std::weak_ptr<RenderTexture> texture = mirror->ReflectionTexture();
    ASSERT_FALSE(texture.expired());
    EXPECT_EQ(texture.lock()->Width(), 256);
    EXPECT_EQ(texture.lock()->DepthBits(), 16);
    EXPECT_EQ(mirror->ReflectionCameraCount(), 2);
    std::string name = "Mirror Refl Camera id" + std::to_string(mirror->Id()) + " for ";
    SceneObject* forCam = engine->FindByName(name + std::to_string(cam->Id()));
    ASSERT_NE(forCam, nullptr);
    ASSERT_NE(engine->FindByName(name + std::to_string(other->Id())), nullptr);
    EXPECT_FALSE(forCam->GetComponent<Camera>()->IsEnabled()) << "renders only when told";
    EXPECT_EQ(forCam->GetComponent<Camera>()->targetTexture, texture.lock());
    EXPECT_EQ(probe->insideReflection, 0) << "no pixel lights while reflecting";
    EXPECT_EQ(forCam->GetComponent<Camera>()->PixelLightCount(), cam->PixelLightCount());

    Ref<SceneObject> forOther(engine->FindByName(name + std::to_string(other->Id())));
    engine->DestroyNow(&other->Object());
    Frame();
    EXPECT_FALSE(forOther) << "a destroyed viewer's reflection camera goes";
    EXPECT_EQ(mirror->ReflectionCameraCount(), 1);

    Ref<SceneObject> reflection(forCam);
    mirror->SetEnabled(false);
    EXPECT_TRUE(texture.expired()) << "disable frees the texture";
    EXPECT_FALSE(reflection) << "and destroys its cameras at once";
    EXPECT_EQ(mirror->ReflectionCameraCount(), 0);
    Frame();
    EXPECT_EQ(mirror->ReflectionTexture(), nullptr) << "a disabled mirror renders nothing";

    mirror->SetEnabled(true);
    Frame();
    ASSERT_NE(mirror->ReflectionTexture(), nullptr);
    EXPECT_EQ(mirror->ReflectionCameraCount(), 1);

    mirror->m_TextureSize = 128;
    std::weak_ptr<RenderTexture> before = mirror->ReflectionTexture();
    Frame();
    EXPECT_TRUE(before.expired()) << "a new size replaces the texture";
    EXPECT_EQ(mirror->ReflectionTexture()->Width(), 128);
}

// Two mirrors face each other; the camera sees only the first. The second shows in the first's
// reflection but renders none of its own from inside it (no reflection camera for a reflection
// camera), and it keeps whatever texture it holds.
TEST_F(MirrorTest, AMirrorSeenInAReflectionDoesNotRecurse) {
    MakeCamera({0, 1, -3}, {});
    MirrorReflection* front = MakeMirror({0, 1, 0}, {-90, 0, 0});
    MirrorReflection* back = MakeMirror({0, 1, -6}, {90, 0, 0});
    ASSERT_LT(front->GetTransform().Up().z, -0.99f) << "faces the camera";
    Frame(2);
    EXPECT_EQ(front->ReflectionCameraCount(), 1);
    EXPECT_EQ(back->ReflectionCameraCount(), 0);
    EXPECT_EQ(back->ReflectionTexture(), nullptr);
    EXPECT_FALSE(MirrorReflection::IsInsideRendering());
}

// A size of 0, a negative one, one past the GL's limit (here a GL that offers 512) or past the
// mirror's own 2048 draws at the nearest size there is, with one log line while the size stays.
TEST_F(MirrorTest, ClampsABadTextureSizeWithOneLogLine) {
    ASSERT_GE(RenderTexture::MaxSize(), 2048) << "the renderer reads the GL's limit";
    struct Case {
        int glLimit, size, expected;
    };
    const int gl = RenderTexture::MaxSize();
    const Case cases[] = {{gl, 0, 1},       {gl, -64, 1},        {512, 600, 512},
                          {gl, 4096, 2048}, {gl, INT_MAX, 2048}, {gl, 300, 300}};
    MakeCamera({0, 3, -8}, {25, 0, 0});
    MirrorReflection* mirror = MakeMirror({}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        RenderTexture::SetMaxSize(c.glLimit);
        LogCapture log(LogLevel::Warning);
        mirror->m_TextureSize = c.size;
        Frame(3);
        RenderTexture::SetMaxSize(gl);
        ASSERT_NE(mirror->ReflectionTexture(), nullptr);
        EXPECT_EQ(mirror->ReflectionTexture()->Width(), c.expected);
        EXPECT_EQ(mirror->ReflectionTexture()->Height(), c.expected);
        EXPECT_EQ(static_cast<int>(log.lines.size()), c.size == c.expected ? 0 : 1) << log.All();
    }
}

}  // namespace
}  // namespace furrow::test
