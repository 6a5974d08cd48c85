// Repeated props drawn instanced must look exactly as when each draws alone — lit, shadowed and
// painted — and follow their objects wherever these move from frame to frame.
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

class InstancingTest : public RenderTest {
public:
    // One mesh shared by many objects, as scene files share theirs.
    MeshRenderer* MakeShared(const std::shared_ptr<Mesh>& mesh, Vec3 position, Vec3 scale,
                             std::shared_ptr<Material> material, Vec3 euler = {}) {
        MeshRenderer* r = MakeMesh("box", position, scale, std::move(material), euler);
        r->Object().GetComponent<MeshFilter>()->sharedMesh = mesh;
        return r;
    }
    // Posts of one mesh and material, scaled unevenly, turned, two of them painted, and three
    // flattened stones (whose normals show an uneven scale); rebuilt on every call.
    void BuildYard() {
        Start(320, 180);
        MakeCamera({0, 6, -11}, {28, 0, 0}, {0.1f, 0.1f, 0.2f, 1});
        Light* sun = MakeSun({50, 30, 0}, LightShadows::Soft);
        sun->shadowStrength = 0.7f;
        MakeMesh("plane", {}, {3, 1, 3}, Mat("Lit", {0.4f, 0.6f, 0.3f, 1}));
        auto wood = Mat("Lit", {0.6f, 0.4f, 0.2f, 1});
        posts.clear();
        auto box = MeshLibrary::Build("box"), stone = MeshLibrary::Build("sphere");
        for (int i = 0; i < 8; ++i) {
            MeshRenderer* post =
                MakeShared(box, {-7.0f + 2 * i, 0.8f, (i % 3) - 1.0f},
                           {0.3f + 0.15f * i, 1.6f, 0.4f}, wood, {0, 25.0f * i, 4.0f * (i % 2)});
            if (i >= 6) post->EditPropertyBlock().SetMainColor({0.9f, 0.1f, 0.1f, 1});
            posts.push_back(post);
        }
        for (int i = 0; i < 3; ++i)
            MakeShared(stone, {-2.0f + 2 * i, 0.3f, -3}, {1.2f, 0.5f, 0.7f}, wood,
                       {0, 30.0f * i, 0});
        // Moving every frame keeps them out of the static batches.
        renderer->SetStaticBatching(false);
    }
    std::vector<MeshRenderer*> posts;
};

TEST_F(InstancingTest, InstancedPropsDrawTheSamePixelsAsAlone) {
    BuildYard();
    renderer->SetInstancing(false);
    Frame(2);
    const PixelImage alone = frame;
    const RenderStats aloneStats = renderer->Stats();
    ASSERT_EQ(aloneStats.instancedDraws, 0);

    BuildYard();
    Frame(2);
    const RenderStats& stats = renderer->Stats();
    // Posts (plain and painted) and stones, each for the camera and for the shadow.
    EXPECT_EQ(stats.instancedDraws, 6);
    EXPECT_LE(stats.drawCalls, aloneStats.drawCalls - 14);
    EXPECT_LE(stats.shadowDrawCalls, aloneStats.shadowDrawCalls - 7);
    EXPECT_LE(DifferingPixels(frame, alone, 4), frame.pixels.size() / 2000)
        << "instanced and lone draws differ";
}

TEST_F(InstancingTest, AnInstancedPropDrawsWhereItsObjectIsThisFrame) {
    BuildYard();
    Camera* cam = MakeCamera({0, 12, 0}, {90, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = 9;
    cam->depth = 1;
    RenderSettings::ambientLight = Color::White();
    Frame();
    ASSERT_GT(renderer->Stats().instancedDraws, 0);
    const Vec3 empty{0, 1.7f, 5};
    const Color32 ground = PixelAt(*cam, empty);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const Vec3 to{-4.0f + 4 * step, 0.8f, 5};
        posts[2]->GetTransform().SetPosition(to);
        Frame();
        EXPECT_FALSE(Near(PixelAt(*cam, to + Vec3{0, 0.9f, 0}), ground, 10))
            << "the post shows where it was moved";
    }
    posts[2]->GetTransform().SetPosition({0, 0.8f, 8});
    Frame();
    EXPECT_TRUE(Near(PixelAt(*cam, {4, 1.7f, 5}), ground, 10)) << "and nowhere else";
}

}  // namespace
}  // namespace furrow::test
