// The level's scenery under distance activation: all of it is taken (none is refused as
// gameplay), and along a whole drive at the quality with the shortest radius nothing the chase
// camera could draw is ever switched off, while the farm behind does go off once far enough.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "engine/render/camera.h"
#include "missions/item_activator.h"
#include "packages/vehicle/autopilot.h"
#include "tests/support/log_capture.h"

namespace furrow::test {
namespace {

TEST(LevelActivation, NothingTheCameraCouldDrawIsOffAlongAWholeDrive) {
    LogCapture log(LogLevel::Warning);
    GameConfig config;
    ParseAdsMode("none", config.ads);
    Game game(config);
    Engine& e = game.GetEngine();
    e.Store().SetInt("TruckLevelID", 3);  // the longest drive: to the bay 200 m from the farm
    e.Store().SetInt("LevelType", 0);
    e.Store().SetInt("TruckLevelNum", 5);
    e.Store().SetInt("Quality", 0);
    ASSERT_TRUE(game.Start("MainLevel"));
    game.Frame(1.0f / 60);
    auto* activator = e.FindObjectOfType<ItemActivator>();
    ASSERT_NE(activator, nullptr);
    EXPECT_FALSE(log.Contains("only scenery is switched by distance")) << log.All();
    std::vector<Ref<SceneObject>> items = activator->scenery;
    ASSERT_GE(items.size(), 30u);
    for (int i = 0; i < 60; ++i) game.Frame(1.0f / 60);
    EXPECT_EQ(activator->ItemCount(), items.size());
    SceneObject* cameraObject = e.FindWithTag("MainCamera");
    ASSERT_NE(cameraObject, nullptr);
    const Camera* camera = cameraObject->GetComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->farClip, 100);

    ASSERT_TRUE(vehicle::Autopilot::SetForActiveLevel(true));
    SceneObject* finish = e.ActiveScene().FindPath("HUD/Finish");
    ASSERT_NE(finish, nullptr);
    int switchedOff = 0, inView = 0;
    for (int f = 0; f < 60 * 150 && !finish->IsActiveInHierarchy(); ++f) {
        game.Frame(1.0f / 60);
        const Vec3 eye = cameraObject->GetTransform().Position();
        for (const Ref<SceneObject>& ref : items) {
            SceneObject* o = ref.Get();
            ASSERT_NE(o, nullptr);
            // The largest of them (the barn) reaches 10 m from its centre.
            const bool near = Distance(o->GetTransform().Position(), eye) <= camera->farClip + 10;
            if (near) ++inView;
            if (!o->IsActiveSelf()) {
                ++switchedOff;
                EXPECT_FALSE(near) << o->Path() << " is off within the view, frame " << f;
                if (near) return;
            }
        }
    }
    EXPECT_TRUE(finish->IsActiveInHierarchy());
    EXPECT_GT(switchedOff, 0) << "the farm is switched off once the tractor is far from it";
    EXPECT_GT(inView, 0);
}

}  // namespace
}  // namespace furrow::test
