// Steady-state frames allocate nothing: this test program counts every operator new while the
// renderer draws the showroom (scene, shadows, sky, UI text), and while the game runs whole frames
// of the level (scripts, physics, the chase camera, drawing).
#include "app/game.h"
#include "core/log.h"
#include "core/screen.h"
#include "packages/vehicle/autopilot.h"
#include "shell/clock_label.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/alloc_counter.h"

namespace furrow::test {
namespace {

TEST_F(RenderTest, SteadyStateFramesOfTheShowroomAllocateNothing) {
    Start(480, 270);
    ASSERT_TRUE(engine->LoadSceneNow("Showroom"));
    Frame(3);
    ASSERT_GT(renderer->Stats().shadowDrawCalls, 0) << "the showroom exercises shadows";
    ASSERT_GT(renderer->Stats().uiDrawCalls, 0) << "and the UI";
    EXPECT_EQ(CountAllocations([&] {
                  for (int i = 0; i < 5; ++i) renderer->Render();
              }),
              0);
}

// Mid-level, scenery that was merged starts to move (a cow starts grazing, the trailer rolls
// off): its batch breaks and the rest are merged again, reusing the storage the first merge sized.
TEST_F(RenderTest, BreakingAndRegroupingABatchAllocatesNothing) {
    Start(200, 100);
    // All in one ground cell of the batcher.
    MakeCamera({6, 6, -12}, {25, 0, 0});
    MakeSun({50, 30, 0}, LightShadows::Hard);
    auto wood = Mat("Lit", {0.6f, 0.4f, 0.2f, 1});
    std::vector<MeshRenderer*> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back(MakeMesh("box", {1.0f + 2 * i, 0.5f, 0}, Vec3::One(), wood));
    Frame(4);
    ASSERT_EQ(renderer->Stats().staticBatchDraws, 1) << "the boxes were merged";
    for (int moved : {0, 3}) {
        SCOPED_TRACE(moved);
        const long allocations = CountAllocations([&] {
            boxes[moved]->GetTransform().SetPosition({1.0f + 2 * moved, 1.5f, 0});
            for (int i = 0; i < 4; ++i) engine->RunFrame(1.0f / 60);  // no read-back
        });
        EXPECT_EQ(renderer->Stats().staticBatchDraws, 1) << "the others were merged again";
        EXPECT_EQ(allocations, 0);
    }
}

// The level's clock label rewrites its text in place when the minute turns (a turn during the
// level test's frames allocated before).
TEST_F(RenderTest, TheClockLabelTurningAMinuteAllocatesNothing) {
    Start(200, 100);
    MakeCamera({0, 0, -10}, {});
    ASSERT_TRUE(Application::SetLocalDate("20261224"));  // minutes follow the game's clock
    SceneObject* o = engine->CreateObject("Clock");
    auto* text = o->AddComponent<Text>();
    auto* clock = o->AddComponent<ClockLabel>();
    clock->label = Ref<Text>(text);
    Frame(2);
    const std::string first = text->text;
    const long allocations = CountAllocations([&] {
        for (int i = 0; i < 14; ++i) engine->RunFrame(10);  // past two minute turns
    });
    EXPECT_NE(text->text, first);
    EXPECT_EQ(allocations, 0);
    Application::SetLocalDate("");
}

// The level as the game composes it (its store, ads, physics world and scripts) drawn by the GL
// renderer, with the tractor driving so that bodies, wheels, sounds and the camera all move.
TEST(LevelAllocation, SteadyStateFramesOfTheDrivenLevelAllocateNothing) {
    ASSERT_TRUE(SharedContext().IsValid()) << SharedContext().Error();
    ASSERT_TRUE(SharedContext().MakeCurrent());
    int sink = Log::AddSink([](LogLevel, std::string_view) {});
    {
        GameConfig config;
        ParseAdsMode("none", config.ads);
        config.screenWidth = 480;
        config.screenHeight = 270;
        Game game(config);
        Engine& engine = game.GetEngine();
        engine.Store().SetInt("TruckLevelID", 1);
        engine.Store().SetInt("LevelType", 1);
        GlRenderer renderer(engine);
        ASSERT_TRUE(renderer.IsReady()) << renderer.Error();
        engine.SetRenderer(&renderer);
        ASSERT_TRUE(game.Start("MainLevel"));
        for (int i = 0; i < 90; ++i) game.Frame(1.0f / 60);
        ASSERT_GT(renderer.Stats().drawCalls, 0) << "the level is drawn";
        ASSERT_TRUE(vehicle::Autopilot::SetForActiveLevel(true));
        for (int i = 0; i < 60; ++i) game.Frame(1.0f / 60);

        SceneObject* player = engine.FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        Vec3 from = player->GetTransform().Position();

        long renderOnly = CountAllocations([&] {
            for (int i = 0; i < 5; ++i) renderer.Render();
        });
        long frames = CountAllocations([&] {
            for (int i = 0; i < 30; ++i) game.Frame(1.0f / 60);
        });
        EXPECT_EQ(renderOnly, 0) << "allocations in 5 draws of the level";
        EXPECT_EQ(frames, 0) << "allocations in 30 whole frames of the level";
        EXPECT_GT((player->GetTransform().Position() - from).Length(), 0.3f)
            << "the tractor drove meanwhile";
        engine.SetRenderer(nullptr);
    }
    Log::RemoveSink(sink);
}

}  // namespace
}  // namespace furrow::test
