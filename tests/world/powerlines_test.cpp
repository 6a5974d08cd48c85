// The network build (item order, material table, coarser levels) and the renderer: level of
// detail by distance, the shadow flags, Clear, and tables that do not fit.
#include "world/powerlines.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "tests/support/alloc_counter.h"
#include "tests/world/world_fixture.h"
#include "world/powerlines_renderer.h"

namespace furrow::test {
namespace {

std::shared_ptr<Wire> Kind(const std::string& material, int segments, float radius = 0.05f,
                           float h = 1) {
    auto w = std::make_shared<Wire>(MakeWire(segments, radius, h));
    std::string error;
    w->material = AssetRef<Material>(material, LoadAsset<Material>(material, error));
    return w;
}

class NetworkTest : public WorldTest {
public:
    void SetUp() override {
        WorldTest::SetUp();
        SceneObject* o = engine->CreateObject("Wires");
        renderer = o->AddComponent<PowerlinesRenderer>();
        network = o->AddComponent<Powerlines>();
        network->_Renderer = Ref<PowerlinesRenderer>(renderer);
    }
    PowerlinesRenderer* renderer = nullptr;
    Powerlines* network = nullptr;
};

TEST_F(NetworkTest, ItemsInOrderWithASharedMaterialTable) {
    auto a = Kind("Lit:#101010", 10), b = Kind("Lit:#101010", 4), c = Kind("Lit:#101010", 6),
         d = Kind("Lit:#c02020", 3), stray = Kind("Unlit:#00ff00", 2);
    network->wires = {a, b, c, d};
    PowerPole* p0 = MakePole({0, 0, 0}, 0, 3);
    PowerPole* p1 = MakePole({0, 0, 20}, 0, 3, 0.3f, true);
    p1->connectionBetween = true;
    p1->betweenWire = d;
    network->poles = {Ref<PowerPole>(p0), Ref<PowerPole>(p1)};
    network->connections = {Connection(Ref<PowerPole>(p0), Ref<PowerPole>(p1), a),
                            Connection(Ref<PowerPole>(p0), Ref<PowerPole>(p1), stray)};
    Serviceline s;
    s.wire = c;
    s.aP = {0, 9, 0};
    s.bP = {5, 4, 0};
    network->servicelines = {s};

    MeshGroup full;
    network->GenerateMeshs(full);
    ASSERT_EQ(full.Meshes.size(), 4u);  // 2 spans, 1 service line, 1 pole with jumpers
    EXPECT_EQ(network->connectionsBetweenCount(), 1);
    EXPECT_EQ(full.Meshes[0]->positions.size(), 3 * a->VerticesPerWire());
    EXPECT_EQ(full.Meshes[2]->positions.size(), c->VerticesPerWire());
    EXPECT_EQ(full.Meshes[3]->positions.size(), 3 * d->VerticesPerWire());
    // Three kinds share one material, the fourth has another; a span whose material is not among
    // the kinds joins the table rather than indexing past it.
    ASSERT_EQ(renderer->materials.size(), 3u);
    EXPECT_EQ(renderer->materialIndex, (std::vector<int32_t>{0, 2, 0, 1}));
    EXPECT_EQ(renderer->materials[2], stray->material.Shared());

    // A 2-band template gives 2 bands over a 10-band kind; each kind keeps its own thickness.
    Wire tmpl = MakeWire(2, 0.5f, 7);
    tmpl.hasAnimatedShader = true;
    MeshGroup coarse;
    network->GenerateMeshs(coarse, tmpl);
    ASSERT_EQ(coarse.Meshes.size(), 4u);
    EXPECT_EQ(coarse.Meshes[0]->positions.size(), 3 * 3 * tmpl.Base.size()) << "2 bands";
    EXPECT_EQ(coarse.Meshes[1]->positions.size(), 3 * 3 * tmpl.Base.size()) << "stray: 2 bands";
    Vec3 p = coarse.Meshes[0]->positions[0];
    EXPECT_NEAR((p - full.Meshes[0]->positions[0]).Length(), 0, 1e-5f) << "a's own radius";
    EXPECT_FLOAT_EQ(tmpl.radius, 0.5f);
    EXPECT_FLOAT_EQ(tmpl.h, 7);
    EXPECT_TRUE(tmpl.hasAnimatedShader);
    EXPECT_EQ(tmpl.segments, 2);

    auto one = Kind("Lit:#101010", 1);
    network->connections = {Connection(Ref<PowerPole>(p0), Ref<PowerPole>(p1), one)};
    network->GenerateMeshs(coarse, tmpl);
    EXPECT_EQ(coarse.Meshes[0]->indices.size(), 3 * one->IndicesPerWire()) << "1 band";

    network->wires.clear();
    MeshGroup untouched{{nullptr}};
    network->GenerateMeshs(untouched);
    EXPECT_EQ(untouched.Meshes.size(), 1u) << "no wire kinds: nothing is built";
    EXPECT_EQ(renderer->materials.size(), 3u);
}

// One item per group, each group's mesh its own, so the drawn mesh tells the group.
class RendererTest : public NetworkTest {
public:
    void SetUp() override {
        NetworkTest::SetUp();
        for (int g = 0; g < 3; ++g) renderer->meshGroups.push_back({{std::make_shared<Mesh>()}});
        renderer->materials = {std::make_shared<Material>("Lit")};
        renderer->materialIndex = {0};
        renderer->meshLines = {Line({0, 0, 0}, {0, 0, 10})};
        renderer->meshCount = 1;
        renderer->useLODTechnique = true;
        Graphics::ClearQueue();
    }
    void TearDown() override { Graphics::ClearQueue(); }

    // The group drawn this frame, or -1 for none.
    int DrawnGroup() {
        Graphics::ClearQueue();
        renderer->Draw();
        if (Graphics::Queue().size() != 1) return -1;
        for (int g = 0; g < 3; ++g)
            if (Graphics::Queue()[0].mesh == renderer->meshGroups[static_cast<size_t>(g)].Meshes[0])
                return g;
        return -1;
    }
    Camera* MakeMainCamera(Vec3 at) {
        SceneObject* o = engine->CreateObject("Main");
        o->SetTag("MainCamera");
        o->GetTransform().SetPosition(at);
        return o->AddComponent<Camera>();
    }
};

TEST_F(RendererTest, LevelOfDetailByDistanceToTheSegment) {
    EXPECT_EQ(DrawnGroup(), 0) << "no camera: the origin, on the segment";
    Camera* cam = MakeMainCamera({});
    struct Case {
        Vec3 camera;
        int group;
    };
    for (Case c : {Case{{7, 0, 5}, 0}, Case{{0, 0, 24}, 1}, Case{{14, 0, 0}, 1},
                   Case{{14, 3, 0}, 2}, Case{{0, 0, -15}, 2}, Case{{15, 0, 5}, 2}}) {
        cam->GetTransform().SetPosition(c.camera);
        EXPECT_EQ(DrawnGroup(), c.group) << "camera at " << FieldTraits<Vec3>::Format(c.camera);
    }
    // Without a camera the last position holds.
    engine->DestroyNow(&cam->Object());
    EXPECT_EQ(DrawnGroup(), 2);
    EXPECT_EQ(renderer->CameraPosition(), (Vec3{15, 0, 5}));
    renderer->meshLines[0] = Line({15, 0, 5}, {15, 0, 5});
    EXPECT_EQ(DrawnGroup(), 0) << "a point segment under the camera";
    renderer->useLODTechnique = false;
    renderer->meshLines.clear();
    renderer->meshLines.shrink_to_fit();
    EXPECT_EQ(DrawnGroup(), 0) << "levels off: group 0, segments not needed";
}

TEST_F(RendererTest, EveryCameraDrawsWithTheShadowFlagsAsSet) {
    MakeMainCamera({});
    for (auto [cast, receive] : {std::pair{true, true}, {false, true}, {true, false}}) {
        renderer->castShadows = cast;
        renderer->receiveShadows = receive;
        Graphics::ClearQueue();
        renderer->Draw();
        ASSERT_EQ(Graphics::Queue().size(), 1u);
        const ImmediateDraw& d = Graphics::Queue()[0];
        EXPECT_EQ(d.camera.RawId(), 0u) << "cast " << cast << " receive " << receive;
        EXPECT_EQ(d.castShadows, cast);
        EXPECT_EQ(d.receiveShadows, receive);
    }
}

TEST_F(RendererTest, TablesThatDoNotFitAndClearDrawNothing) {
    renderer->meshCount = 2;  // more items than the tables hold
    EXPECT_EQ(DrawnGroup(), -1);
    renderer->meshCount = 1;
    renderer->materialIndex = {5};
    EXPECT_EQ(DrawnGroup(), -1);
    renderer->materialIndex = {0};
    renderer->meshGroups.resize(2);
    EXPECT_EQ(DrawnGroup(), -1) << "levels of detail need three groups";
    renderer->Clear();
    EXPECT_EQ(renderer->meshCount, 0);
    EXPECT_TRUE(renderer->meshGroups.empty() && renderer->materials.empty());
    EXPECT_EQ(DrawnGroup(), -1);
}

TEST_F(RendererTest, DrawingAllocatesNothing) {
    MakeMainCamera({0, 0, 30});
    renderer->Draw();  // warms the queue's capacity and the camera cache
    Graphics::ClearQueue();
    long allocations = CountAllocations([&] {
        for (int i = 0; i < 10; ++i) {
            renderer->Draw();
            Graphics::ClearQueue();
        }
    });
    EXPECT_EQ(allocations, 0);
}

// An engine without a renderer (a headless game) never empties the queue itself; the draws it
// made frames ago must not pile up.
TEST_F(RendererTest, WithoutARendererTheQueueHoldsAtMostTwoFrames) {
    MakeMainCamera({0, 0, 30});
    for (int i = 0; i < 50; ++i) engine->RunFrame(1.0f / 60);  // it draws in its after-frame hook
    EXPECT_GE(Graphics::Queue().size(), 1u);
    EXPECT_LE(Graphics::Queue().size(), 2u);
}

}  // namespace
}  // namespace furrow::test
