// Steady-state frames allocate nothing: this test program counts every operator new while the
// renderer draws the showroom (scene, shadows, sky, UI text), and while the game runs whole frames
// of the level (scripts, physics, the chase camera, drawing).
#include "app/game.h"
#include "core/log.h"
#include "packages/vehicle/autopilot.h"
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
