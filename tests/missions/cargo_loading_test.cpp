// The loading point through real triggers: both markers in their volumes freeze the tractor for
// 4 s, then the bay appears; a load broken off gives the tractor back.
#include "missions/cargo_loading.h"

#include "missions/parking_manager.h"

#include "tests/missions/stage_fixture.h"

namespace furrow::test {
namespace {

// Volumes 6 m apart along z round z = 10, as the tractor's markers are when it stands at z = 10.
const char* kLoadingPoint = R"(,
  {"name": "Loading", "components": [{"type": "CargoLoading", "fields": {"cargoLoading": "UI/Loading",
     "cargo": "Cargo", "Destination": "Destination", "Parkingpoint": "Bay", "cargoLoaders": "Pieces:CargoLoaders"}}],
   "children": [
     {"name": "FrontVolume", "position": [0, 0.5, 13], "components": [{"type": "BoxCollider", "fields": {"size": [3, 2, 1], "isTrigger": true}},
        {"type": "LoadingManager", "fields": {"manager": "Loading:CargoLoading", "triggerType": "Front"}}]},
     {"name": "BackVolume", "position": [0, 0.5, 7], "components": [{"type": "BoxCollider", "fields": {"size": [3, 2, 1], "isTrigger": true}},
        {"type": "LoadingManager", "fields": {"manager": "Loading:CargoLoading", "triggerType": "Back"}}]}]},
  {"name": "Pieces", "components": [{"type": "CargoLoaders", "fields": {"Cargo00": "Pieces/P0", "Cargo01": "Pieces/P1", "Cargo0": true}}],
   "children": [{"name": "P0", "active": false}, {"name": "P1"}]},
  {"name": "Cargo"}, {"name": "Destination"}, {"name": "Bay", "active": false},
  {"name": "UI", "children": [{"name": "Loading", "active": false}]},
  {"name": "Manager", "tag": "Manager", "components": [{"type": "ParkingManager"}]})";

class CargoLoadingTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        Open(true);
    }
    void Open(bool vehicle) {
        Level(TractorJson(0, 0.5f, -20, vehicle) + kLoadingPoint);
        loading = Script<CargoLoading>("Loading");
        body = At("Tractor")->GetComponent<RigidBody>();
        ASSERT_TRUE(loading && body);
    }
    bool Frozen() const { return body->isKinematic; }
    bool Loaded() { return Active("Bay") && !At("Destination") && !Active("Cargo"); }

    CargoLoading* loading = nullptr;
    RigidBody* body = nullptr;
};

TEST_F(CargoLoadingTest, BothMarkersFreezeTheTractorForFourSecondsThenTheBayAppears) {
    Place("Tractor", {0, 0.5f, 4});  // the front marker in the back volume: no contact
    EXPECT_FALSE(loading->tFront || loading->tBack);
    EXPECT_FALSE(Frozen());

    Place("Tractor", {0, 0.5f, 10});
    EXPECT_TRUE(loading->tFront && loading->tBack);
    EXPECT_TRUE(Frozen());
    EXPECT_TRUE(Active("UI/Loading"));
    EXPECT_TRUE(Active("Pieces/P0"));  // this level's cargo pieces
    EXPECT_FALSE(Active("Pieces/P1"));
    Seconds(3.5f);
    EXPECT_FALSE(Active("Bay"));
    EXPECT_TRUE(Frozen());
    Seconds(0.7f);
    EXPECT_TRUE(loading->FinisheD);
    EXPECT_TRUE(Loaded());
    EXPECT_FALSE(Frozen());
    EXPECT_FALSE(Active("UI/Loading"));

    // Loaded once: driving out and in again freezes nothing.
    Place("Tractor", {0, 0.5f, -20});
    Place("Tractor", {0, 0.5f, 10});
    Seconds(0.5f);
    EXPECT_FALSE(Frozen());
    EXPECT_FALSE(Active("UI/Loading"));
}

TEST_F(CargoLoadingTest, ALoadBrokenOffReleasesTheTractorAndTheNextTryTakesTheFullFourSeconds) {
    Place("Tractor", {0, 0.5f, 10});
    Seconds(2);
    ASSERT_TRUE(Frozen());
    Place("Tractor", {0, 0.5f, -20});  // moved off the point (a reset), both markers out
    EXPECT_FALSE(loading->isFinish);
    EXPECT_FALSE(Frozen());
    EXPECT_FALSE(Active("UI/Loading"));
    body->SetVelocity({0, 0, 2});  // it drives again
    Frames(2);
    EXPECT_GT(body->Velocity().z, 1.5f);

    Place("Tractor", {0, 0.5f, 10});
    EXPECT_TRUE(Frozen());
    Seconds(3.5f);
    EXPECT_FALSE(loading->FinisheD);
    Seconds(0.7f);
    EXPECT_TRUE(Loaded());
    EXPECT_FALSE(Frozen());
}

TEST_F(CargoLoadingTest, ASwitchedOffVolumeMarksNothing) {
    Script<LoadingManager>("Loading/FrontVolume")->SetEnabled(false);
    Place("Tractor", {0, 0.5f, 10});
    EXPECT_FALSE(loading->tFront);
    EXPECT_TRUE(loading->tBack);
    Seconds(1);
    EXPECT_FALSE(Frozen());
    EXPECT_FALSE(Active("UI/Loading"));
}

TEST_F(CargoLoadingTest, ALevelFailedDuringTheLoadKeepsTheTractorStopped) {
    Place("Tractor", {0, 0.5f, 10});
    Seconds(1);
    ParkingManager::Find()->CollisionsFailed();  // the fourth bump, at full speed of time
    Seconds(4);
    EXPECT_TRUE(Frozen());
    EXPECT_FALSE(Active("Bay"));
}

TEST_F(CargoLoadingTest, WithoutAnActivePlayerVehicleTheCargoStillLoadsAndTheLogSaysSoOnce) {
    Open(false);  // a tractor without the driving package's vehicle
    body = At("Tractor")->GetComponent<RigidBody>();
    Place("Tractor", {0, 0.5f, 10});
    Seconds(4.3f);
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(Count("Cargo loading: no active player vehicle to hold."), 1);
}

}  // namespace
}  // namespace furrow::test
