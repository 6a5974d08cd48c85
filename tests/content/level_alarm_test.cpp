// The parked cars of the level scene: a bump sets off their hazard lamps, which blink without
// ever taking over from the sun.
#include <gtest/gtest.h>

#include "app/game.h"
#include "core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/vehicle_types.h"

namespace furrow::test {
namespace {

TEST(LevelAlarm, ABumpedCarBlinksItsLampsAndTheSunStays) {
    Game game{GameConfig{}};
    Engine& e = game.GetEngine();
    e.Store().SetInt("TruckLevelID", 4);
    e.Store().SetInt("LevelType", 1);  // no trailer: the "Levels" group
    ASSERT_TRUE(game.Start("MainLevel"));
    for (int i = 0; i < 30; ++i) game.Frame(1.0f / 60);

    const std::string car = "Levels/Level4/Car0";
    std::vector<Light*> lamps;
    for (const char* n : {"LampFL", "LampFR", "LampBL", "LampBR"}) {
        SceneObject* o = e.ActiveScene().FindPath(car + "/" + n);
        ASSERT_NE(o, nullptr) << n;
        Light* l = o->GetComponent<Light>();
        ASSERT_NE(l, nullptr);
        EXPECT_GT(l->intensity, 0);
        lamps.push_back(l);
    }
    auto lampOn = [](Light* l) {
        MeshRenderer* r = l->GetComponent<MeshRenderer>();
        // What is drawn follows the light, frame by frame.
        EXPECT_EQ(r->IsEnabled(), l->IsEnabled()) << l->Object().Path();
        return l->IsActiveAndEnabled();
    };
    Light* sun = Light::Sun();
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->Object().Name(), "Sun");
    for (Light* l : lamps) EXPECT_FALSE(lampOn(l));  // dark until the alarm

    // The tractor rolls into the car's side (the car lies along x at z 107..109).
    SceneObject* player = e.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    float heading = 0;
    vehicle::Teleport(*player, {150, 0.6f, 100}, &heading);
    auto* manager =
        e.ActiveScene().FindPath("Levels/Level4/Manager")->GetComponent<ParkingManager>();
    RigidBody* body = player->GetComponent<RigidBody>();
    for (int i = 0; i < 180 && manager->CollisionCount == 0; ++i) {
        body->SetVelocity({0, body->Velocity().y, 4});
        game.Frame(1.0f / 60);
    }
    ASSERT_EQ(manager->CollisionCount, 1);

    // Blinks every 0.5 s, all four lamps together, while the sun keeps lighting the scene.
    int changes = 0;
    bool last = lampOn(lamps[0]);
    for (int i = 0; i < 150; ++i) {
        body->SetVelocity({});
        game.Frame(1.0f / 60);
        bool on = lampOn(lamps[0]);
        for (Light* l : lamps) EXPECT_EQ(lampOn(l), on);
        changes += on != last;
        last = on;
        EXPECT_EQ(Light::Sun(), sun);
    }
    EXPECT_GE(changes, 4);
    EXPECT_LE(changes, 6);
}

}  // namespace
}  // namespace furrow::test
