// The reset on the real level: back at the start (or the last reset point), upright, and a bump.
#include "missions/vehicle_reset.h"
#include "core/engine.h"
#include "engine/physics/rigid_body.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/input_manager.h"
#include "tests/shell/shell_fixture.h"

namespace furrow::test {
namespace {

class VehicleResetTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Start("Garage");
        E().Store().SetInt("TruckLevelID", 0);
        E().Store().SetInt("LevelType", 1);
        E().Store().SetInt("TruckLevelNum", 1);
        E().LoadSceneNow("MainLevel");
        Seconds(1);
        manager = ParkingManager::Find();
        player = E().FindWithTag("Player");
        ASSERT_TRUE(manager && player);
    }
    // Rolls the tractor onto its roof in the field beside the road and lets it settle there.
    void Tip() {
        player->GetTransform().SetPositionAndRotation({25, 3, 30}, Quat::Euler(0, 30, 180));
        Seconds(2);
        ASSERT_LT(player->GetTransform().Up().y, 0);
    }
    Vec3 Where() const { return player->GetTransform().Position(); }

    ParkingManager* manager = nullptr;
    SceneObject* player = nullptr;
};

TEST_F(VehicleResetTest, PutsTheTractorUprightAtTheStartThenAtTheLastResetPoint) {
    const Vec3 start = At("Levels/Level0/Start")->GetTransform().Position();
    Tip();
    vehicle::InputManager::Instance().ResetVehicle();  // the HUD control's and R's event
    Seconds(2);
    EXPECT_GT(player->GetTransform().Up().y, 0.99f);
    EXPECT_LT(Distance(Where(), start), 0.8f);
    EXPECT_GT(player->GetTransform().Forward().z, 0.99f);  // facing up the road, as at the start
    EXPECT_LT(player->GetComponent<RigidBody>()->Velocity().Length(), 0.3f);
    EXPECT_EQ(manager->CollisionCount, 1);
    EXPECT_EQ(E().Store().GetInt("TotalCollisions"), 1);

    // A checkpoint reached: the next reset starts there.
    SceneObject* point = E().CreateObject("Checkpoint");
    point->GetTransform().SetPositionAndRotation({0, 0.6f, 50}, Quat::Euler(0, 90, 0));
    E().FindObjectOfType<VehicleReset>()->SetResetPoint(point);
    Tip();
    vehicle::InputManager::Instance().ResetVehicle();
    Seconds(2);
    EXPECT_LT(Distance(Where(), {0, 0.3f, 50}), 0.8f);
    EXPECT_GT(player->GetTransform().Forward().x, 0.99f);
    EXPECT_EQ(manager->CollisionCount, 2);
}

TEST_F(VehicleResetTest, DoesNothingOnceTheLevelHasEnded) {
    manager->ZoneFailed("gone");
    ASSERT_TRUE(Active("HUD/Failed"));
    EXPECT_EQ(At("HUD/Failed/Reason")->GetComponent<Text>()->text, "gone");
    const Vec3 before = Where();
    vehicle::InputManager::Instance().ResetVehicle();
    Frames(3);
    EXPECT_LT(Distance(Where(), before), 0.05f);
    EXPECT_EQ(manager->CollisionCount, 0);
    EXPECT_EQ(E().Store().GetInt("TotalFailed"), 1);
}

}  // namespace
}  // namespace furrow::test
