// The level spawns the chosen tractor with the garage's upgrades: the vehicle package's templates
// carry none, so the game's own templates must add them.
#include <gtest/gtest.h>

#include "app/game.h"
#include "core/scene_object.h"
#include "packages/vehicle/vehicle_controller_2017.h"

namespace furrow::test {
namespace {

TEST(LevelVehicle, TheSpawnedTractorTakesItsStoredUpgradeSteps) {
    struct Case {
        int truck, engine, speed, brake;
        float power, top, brakePower;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 5200, 38, 4500},    // nothing bought: the tractor as built
        {0, 2, 1, 1, 6760, 42, 5625},    // every table's steps
        {4, 1, 2, 9, 15525, 58, 12500},  // a step past the table uses its last
        {2, -1, 0, 0, 10000, 46, 8000},  // and one below it the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Tractor" + std::to_string(c.truck));
        Game game{GameConfig{}};
        Engine& e = game.GetEngine();
        std::string id = std::to_string(c.truck);
        e.Store().SetInt("TruckID", c.truck);
        e.Store().SetInt("Engine" + id, c.engine);
        e.Store().SetInt("Speed" + id, c.speed);
        e.Store().SetInt("Brake" + id, c.brake);
        ASSERT_TRUE(game.Start("MainLevel"));
        game.Frame(1.0f / 60);
        SceneObject* player = e.FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->Name(), "Tractor" + id);
        auto* controller = player->GetComponent<vehicle::VehicleController2017>();
        ASSERT_NE(controller, nullptr);
        EXPECT_FLOAT_EQ(controller->enginePower, c.power);
        EXPECT_FLOAT_EQ(controller->maxSpeed, c.top);
        EXPECT_FLOAT_EQ(controller->brakePower, c.brakePower);
    }
}

}  // namespace
}  // namespace furrow::test
