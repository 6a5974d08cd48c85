// The loading point on the real level with the real tractor (its wheels, its marker colliders,
// its trailer when the level has one): driven in, held for the load, then free to drive on.
#include "core/engine.h"
#include "core/reflection.h"
#include "engine/physics/collider.h"
#include "missions/cargo_loading.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/input_manager.h"
#include "tests/missions/stage_fixture.h"

namespace furrow::test {
namespace {

// Builds a loading point in front of the tractor at run time and steers by scripted input, so the
// tests do not depend on where the level puts its own.
class CargoLoadingLevelTest : public StageTest {
protected:
    // The store keys are set before the scene loads, so the level starts with them in place. Each
    // call looks up player and body again, which the test that opens two levels in a row relies
    // on.
    void Open(int levelType) {
        Start("Garage");
        E().Store().SetInt("TruckLevelID", 0);
        E().Store().SetInt("LevelType", levelType);
        E().Store().SetInt("TruckLevelNum", 1);
        E().LoadSceneNow("MainLevel");
        Seconds(1);
        player = E().FindWithTag("Player");
        ASSERT_TRUE(player);
        body = player->GetComponent<RigidBody>();
        ASSERT_TRUE(body);
    }
    // Looks at direct children only and returns the first with the tag, or null when there is
    // none.
    SceneObject* Marker(const char* tag) {
        for (Transform* t : player->GetTransform().Children()) {
            if (t->Object().CompareTag(tag)) return &t->Object();
        }
        return nullptr;
    }
    // A loading point `ahead` metres in front of the tractor: two 3 m deep volumes round where
    // its markers will be.
    CargoLoading* LoadingPointAhead(float ahead) {
        SceneObject* point = E().CreateObject("LoadingPoint");
        auto* loading = point->AddComponent<CargoLoading>();
        SceneObject* done = E().CreateObject("Bay");
        // Starts inactive, so finding "Bay" active later proves that the loading point switched it
        // on.
        done->SetActive(false);
        loading->Parkingpoint = Ref<SceneObject>(done);
        const Vec3 forward = player->GetTransform().Forward();
        for (const char* tag : {"Front", "Back"}) {
            SceneObject* marker = Marker(tag);
            EXPECT_TRUE(marker) << tag;
            // ASSERT cannot be used in a function that returns a value, so a missing marker is
            // recorded above and null goes back for the caller to assert on.
            if (!marker) return nullptr;
            SceneObject* volume = E().CreateObject(std::string(tag) + "Volume");
            // Both volumes are shifted by the same vector, so they keep the markers' spacing and a
            // straight drive of `ahead` metres brings both markers to their centres together. With
            // the tractor's rotation, the 3 m side lies along the drive, 1.5 m either way.
            volume->GetTransform().SetPositionAndRotation(
                marker->GetTransform().Position() + forward * ahead,
                player->GetTransform().Rotation());
            auto* box = volume->AddComponent<BoxCollider>();
            box->size = {4, 4, 3};
            box->isTrigger = true;
            auto* side = volume->AddComponent<LoadingManager>();
            side->manager = Ref<CargoLoading>(loading);
            side->triggerType = *tag == 'F' ? Triggertype::Front : Triggertype::Back;
        }
        return loading;
    }
    void Drive(float throttle, float brake) {
        vehicle::InputManager::Instance().SetScriptedInput(throttle, 0, brake, 0);
    }
    SceneObject* player = nullptr;
    RigidBody* body = nullptr;
};

TEST_F(CargoLoadingLevelTest, TheTractorDrivenInIsHeldForTheLoadThenDrivesOn) {
    for (int levelType : {1, 0}) {  // without and with the trailer
        SCOPED_TRACE(levelType);
        Open(levelType);
        CargoLoading* loading = LoadingPointAhead(8);
        ASSERT_TRUE(loading);
        const Vec3 start = player->GetTransform().Position();
        Drive(0.4f, 0);
        // Steps one frame at a time and stops at the first one where the body is kinematic, the
        // sign of being held. The limit of 600 frames keeps a miss from looping forever.
        for (int f = 0; f < 600 && !body->isKinematic; ++f) Frames(1);
        // Released here so that no throttle is left to move the tractor once the hold ends.
        Drive(0, 0);
        ASSERT_TRUE(body->isKinematic) << "never held";
        const Vec3 held = player->GetTransform().Position();
        // The volumes are 8 m ahead, so a hold within the first 5 m would have come too early.
        EXPECT_GT(Distance(held, start), 5);
        // Still in place after 3.5 seconds and free by 4.2, so the hold must end between these two
        // checks.
        Seconds(3.5f);
        EXPECT_LT(Distance(player->GetTransform().Position(), held), 0.01f);
        Seconds(0.7f);
        EXPECT_TRUE(loading->FinisheD);
        EXPECT_FALSE(body->isKinematic);
        EXPECT_TRUE(Active("Bay"));
        // Given back at rest, upright, and it drives on.
        EXPECT_GT(player->GetTransform().Up().y, 0.95f);
        Drive(0.6f, 0);
        Seconds(2);
        EXPECT_GT(Distance(player->GetTransform().Position(), held), 2);
        EXPECT_GT(player->GetTransform().Up().y, 0.95f);
    }
}

TEST_F(CargoLoadingLevelTest, AResetWhileHeldForTheLoadIsRefused) {
    Open(0);
    CargoLoading* loading = LoadingPointAhead(8);
    ASSERT_TRUE(loading);
    Drive(0.4f, 0);
    for (int f = 0; f < 600 && !body->isKinematic; ++f) Frames(1);
    Drive(0, 0);
    ASSERT_TRUE(body->isKinematic);
    const Vec3 held = player->GetTransform().Position();
    vehicle::InputManager::Instance().ResetVehicle();  // R, the pad's X, the HUD button
    // Longer than the 4.2 seconds by which the other test expects the release, so the checks below
    // run after the hold.
    Seconds(4.5f);
    // A reset that went through would have moved the tractor. The limit is wider than the 0.01
    // used during the hold, because the body is free again by now.
    EXPECT_LT(Distance(player->GetTransform().Position(), held), 0.05f);
    // The refused reset must not be counted as a collision either, and the loading still has to
    // finish.
    EXPECT_EQ(ParkingManager::Find()->CollisionCount, 0);
    EXPECT_TRUE(loading->FinisheD);
    Drive(0.6f, 0);
    Seconds(2);
    EXPECT_GT(Distance(player->GetTransform().Position(), held), 2);
    EXPECT_GT(player->GetTransform().Up().y, 0.95f);
}

}  // namespace
}  // namespace furrow::test
