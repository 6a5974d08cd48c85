// The stored meshes: written by the authoring step, read back byte for byte, refused when
// damaged (one log line, the network not drawn), and the committed level files up to date.
#include "world/powerline_asset.h"
#include <sstream>

#include "app/author_command.h"
#include "app/game.h"
#include "core/scene_file.h"
#include "core/store_keys.h"
#include "tests/support/content_dir.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/world_fixture.h"
#include "world/power_pole.h"
#include "world/powerlines.h"
#include "world/powerlines_renderer.h"

namespace furrow::test {
namespace {

// Each call to Author builds its own network in the fixture's engine, so a second call in the same
// test adds new objects beside the earlier ones.
class AssetTest : public WorldTest {
public:
    // A span with levels of detail, a service line and a pole with jumpers.
    PowerlineAsset Author() {
        SceneObject* o = engine->CreateObject("Wires");
        auto* renderer = o->AddComponent<PowerlinesRenderer>();
        auto* network = o->AddComponent<Powerlines>();
        network->_Renderer = Ref<PowerlinesRenderer>(renderer);
        std::string error;
        auto wire = std::make_shared<Wire>(MakeWire(6, 0.03f, 1.2f, 60, 0));
        // The material is kept as a pair of name and loaded object. The name is what turns up in
        // the asset's material list.
        wire->material =
            AssetRef<Material>("Lit:#202020", LoadAsset<Material>("Lit:#202020", error));
        PowerPole* a = MakePole({0, 0, 0}, 0, 3, 0.3f, true);
        PowerPole* b = MakePole({4, 0, 30}, 10, 3);
        // The jumpers between this pole's own connectors form an item of their own, so the network
        // has three: the span, the service line and this pole.
        a->connectionBetween = true;
        a->betweenWire = wire;
        network->wires = {wire};
        // Templates for the two coarser groups: 3 bands, then 1, against the 6 of the wire itself.
        // They lend only their band count, since each kind keeps its own thickness, so the radius
        // of 1 does not fatten the wire.
        network->LODWires = {std::make_shared<Wire>(MakeWire(3, 1, 1)),
                             std::make_shared<Wire>(MakeWire(1, 1, 1))};
        network->useLODTechnique = true;
        network->poles = {Ref<PowerPole>(a), Ref<PowerPole>(b)};
        network->connections = {Connection(Ref<PowerPole>(a), Ref<PowerPole>(b), wire)};
        Serviceline s;
        s.wire = wire;
        s.aTran = Ref<SceneObject>(&b->Object());
        s.aP = {0, 8, 0};
        s.bP = {12, 4, 30};
        network->servicelines = {s};
        PowerlineAsset asset;
        error = network->Author(asset);
        EXPECT_EQ(error, "");
        return asset;
    }
};

TEST_F(AssetTest, WrittenMeshesReadBackIdentically) {
    PowerlineAsset asset = Author();
    // One full group plus one for each of the two coarser templates, each holding the same three
    // items.
    ASSERT_EQ(asset.groups.size(), 3u);
    EXPECT_EQ(asset.meshCount, 3);
    // All three items use the same wire, so they share a single table entry.
    EXPECT_EQ(asset.materials, std::vector<std::string>{"Lit:#202020"});
    std::string bytes = asset.Write();
    // The second Author runs while the first network still exists, so the bytes may not depend on
    // object ids or on what else is in the scene.
    EXPECT_EQ(Author().Write(), bytes) << "a rebuild is byte-identical";
    PowerlineAsset back;
    ASSERT_EQ(PowerlineAsset::Read(bytes, back), "");
    EXPECT_EQ(back.Write(), bytes);
    for (size_t g = 0; g < 3; ++g)
        for (size_t m = 0; m < 3; ++m) {
            const Mesh& x = *asset.groups[g][m];
            const Mesh& y = *back.groups[g][m];
            EXPECT_EQ(x.indices, y.indices);
            // Compares bits rather than values: 0 and -0 are equal as floats but would differ
            // here.
            EXPECT_EQ(std::memcmp(x.positions.data(), y.positions.data(),
                                  x.positions.size() * sizeof(Vec3)),
                      0);
            EXPECT_EQ(x.normals.size(), y.normals.size());
        }
    // Item 0 is the span. A wire of n bands has n + 1 rings of vertices, so the last group has 2
    // rings per wire where the first has 7.
    EXPECT_LT(asset.groups[2][0]->positions.size(), asset.groups[0][0]->positions.size())
        << "the coarsest group is coarser";
}

TEST_F(AssetTest, DamagedFilesAreRefusedWithAReason) {
    std::string good = Author().Write();
    PowerlineAsset bad = Author();
    // The table holds one material, so only index 0 is valid. The change is made before Write,
    // which gives the file a matching checksum, so Read has to catch the index by its own range
    // check.
    bad.materialIndex[1] = 7;
    PowerlineAsset badVertex = Author();
    // Also damaged before Write: the file is whole, but a triangle points far past the vertices of
    // its mesh.
    badVertex.groups[1][0]->indices[4] = 100000;
    // These copies are damaged after writing: one bit flipped in the middle byte, the last nine
    // bytes dropped, and the version changed.
    std::string flipped = good, cut = good.substr(0, good.size() - 9), version = good;
    flipped[good.size() / 2] ^= 0x20;
    // The version follows the four letters FPLM. The expected reason names the version, so it has
    // to be judged before any complaint about the contents.
    version[4] = 9;
    std::string payload = good.substr(24);
    payload[0] |= 2;  // a flag this version does not know
    std::string unknownFlag = PowerlineAsset::WrapPayload(payload);
    struct Case {
        std::string bytes, reason;
    };
    // Each reason is only a fragment of the message. FPLMxxxx starts with the right letters but is
    // eight bytes long, and is refused like an empty file.
    for (const Case& c :
         {Case{"", "not a power-line mesh file"}, Case{"FPLMxxxx", "not a"},
          Case{flipped, "checksum"}, Case{cut, "cut short"}, Case{version, "version 9"},
          Case{bad.Write(), "names material 7"}, Case{badVertex.Write(), "vertex index 100000"}}) {
        PowerlineAsset out;
        std::string error = PowerlineAsset::Read(c.bytes, out);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refusal must leave the output as it was made, not filled up to the point of the
        // damage.
        EXPECT_EQ(out.meshCount, 0) << "nothing kept";
    }
}

TEST_F(AssetTest, AMissingOrDamagedFileLeavesTheNetworkUndrawnWithOneLine) {
    TempDir dir;
    // The right first letters with nothing valid behind them, so the file is found and opened but
    // refused by Read.
    WriteFile(dir.Path() + "/bad.plm", "FPLM garbage");
    SetContentDir(dir.Path());
    for (const char* name : {"missing.plm", "bad.plm"}) {
        LogCapture log(LogLevel::Error);
        SceneObject* o = engine->CreateObject("Wires");
        auto* r = o->AddComponent<PowerlinesRenderer>();
        // Set before the first frame, because the renderer loads its file once frames run, not
        // when it is added.
        r->meshAsset = name;
        engine->RunFrame(1.0f / 60);
        // A second frame shows that a failed load is not tried and logged again.
        engine->RunFrame(1.0f / 60);
        // The renderer from the first pass is still in the engine during the second, so this count
        // also shows that it stays silent.
        ASSERT_EQ(log.Errors().size(), 1u) << log.All();
        EXPECT_NE(log.Errors()[0].find(name), std::string::npos) << log.All();
        EXPECT_EQ(r->meshCount, 0);
    }
    // The content directory is shared by the whole process, so the tests that follow need the real
    // one back.
    SetContentDir(FURROW_CONTENT_DIR);
}

TEST(LevelPowerLines, CommittedMeshFilesEqualAFreshBuild) {
    GameConfig config;
    Game game(config);
    // Stored before the scene loads, so that the level comes up with this quality already chosen.
    game.GetEngine().Store().SetInt(keys::kQuality, 5);  // the level that shows the wires
    ASSERT_TRUE(game.GetEngine().LoadSceneNow("MainLevel"));
    std::vector<std::pair<std::string, std::string>> files;
    ASSERT_EQ(AuthorPowerlines(game.GetEngine(), files), "");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "powerlines/level.plm");
    // Compared inside EXPECT_TRUE so that a mismatch prints the hint and not two binary files.
    EXPECT_TRUE(ReadFile(std::string(FURROW_CONTENT_DIR) + "/" + files[0].first) == files[0].second)
        << "rebuild with: furrow author powerlines MainLevel";
    // And the level's renderer reads them: every item drawn once it has started.
    game.Frame(1.0f / 60);
    auto* renderer = game.GetEngine().FindObjectOfType<PowerlinesRenderer>(true);
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->Object().IsActiveInHierarchy());
    // One item per span, service line and jumpered pole of the level's network.
    auto* network = game.GetEngine().FindObjectOfType<Powerlines>(true);
    ASSERT_NE(network, nullptr);
    // Counts by the same rule as the build: a pole adds an item only if its jumpers are switched
    // on. Empty references are skipped.
    int jumpered = 0;
    for (const Ref<PowerPole>& pole : network->poles)
        jumpered += pole && pole->connectionBetween ? 1 : 0;
    EXPECT_GT(jumpered, 0);
    EXPECT_EQ(
        renderer->meshCount,
        static_cast<int>(network->connections.size() + network->servicelines.size()) + jumpered);
}

}  // namespace
}  // namespace furrow::test

namespace furrow::test {
namespace {

// Status 2 goes with a wrong call or an unknown scene, 0 with success. A scene without power lines
// counts as success.
TEST(AuthorCommand, UsageScenesAndCheck) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    for (const Case& c :
         {Case{{}, 2, "usage"}, Case{{"lines", "MainLevel"}, 2, "usage"},
          Case{{"powerlines", "MainLevel", "--fast"}, 2, "unknown option"},
          Case{{"powerlines", "NoSuchScene"}, 2, "no scene named"},
          Case{{"powerlines", "Splash", "--check"}, 0, "no power lines"},
          Case{{"powerlines", "MainLevel", "--check"}, 0, "level.plm: up to date"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(RunAuthorCommand(c.args, out, err), c.status) << out.str() << err.str();
        // Both streams are searched together, so the test does not fix which of them carries the
        // message.
        EXPECT_NE((out.str() + err.str()).find(c.says), std::string::npos)
            << out.str() << err.str();
    }
}

// Faults in a network's scene data are reported with the field, and the rest of the scene loads.
TEST(PowerLineSceneData, BadWireKindsAreReported) {
    // No fixture does this here, and the scene loader needs the type names before it can build the
    // components.
    RegisterGameTypes();
    struct Case {
        std::string wire, says;
    };
    // Each text becomes the only entry of the network's wire list: too many bands, an unknown key,
    // a value of the wrong type, and an array where an object belongs.
    for (const Case& c :
         {Case{R"({"segments": 2000000000})", "at most 10000 bands"},
          Case{R"({"sag": 1})", "wire \"sag\": unknown key"},
          Case{R"({"material": 3})", "wire \"material\""}, Case{"[1]", "wire object"}}) {
        ContentDir content;
        content.Scene("Net", "net.json",
                      R"({"objects": [
            {"name": "Pole", "components": [{"type": "PowerPole", "fields": {"connectors": [[0, 8, 0]]}}]},
            {"name": "Wires", "components": [{"type": "Powerlines", "fields": {"wires": [)" +
                          c.wire + R"(]}}]}]})");
        LogCapture log(LogLevel::Warning);
        EngineOptions options;
        options.contentDir = content.Path();
        Engine engine(options, nullptr);
        // The result is not checked: what counts is the logged reason and that the pole, an object
        // without faults, is there afterwards.
        engine.LoadSceneNow("Net");
        EXPECT_TRUE(log.Contains(c.says)) << log.All();
        EXPECT_NE(engine.Find("Pole"), nullptr);
    }
    SetContentDir(FURROW_CONTENT_DIR);
}

}  // namespace
}  // namespace furrow::test
