// The zone rule through real triggers: a body of several colliders arrives once and leaves once.
#include "missions/body_zone.h"

#include "core/reflection.h"
#include "engine/physics/collider.h"
#include "tests/missions/stage_fixture.h"

namespace furrow::test {
namespace {

// A zone that counts body arrivals and departures of "Player" bodies.
class ZoneProbe : public Script {
public:
    int enters = 0;
    int exits = 0;
    BodyZone zone;
    void OnTriggerEnter(Collider& other) override {
        if (BodyZone::IsTagged(other, "Player") && zone.Enter(other)) ++enters;
    }
    void OnTriggerExit(Collider& other) override {
        if (BodyZone::IsTagged(other, "Player") && zone.Exit(other)) ++exits;
    }
};

class BodyZoneTest : public StageTest {
protected:
    static void SetUpTestSuite() { RegisterType<ZoneProbe>("TestZoneProbe"); }
    void SetUp() override {
        StageTest::SetUp();
        // A 4 m deep zone (z 8..12): wider than the 3 m gap between hull and cab, so one of
        // them is always inside while the tractor drives through.
        Level(TractorJson(0, 0.5f, -20) + R"(,
          {"name": "Zone", "position": [0, 0.5, 10], "components": [
            {"type": "BoxCollider", "fields": {"size": [6, 3, 4], "isTrigger": true}}, {"type": "TestZoneProbe"}]},
          {"name": "Bale", "position": [30, 0.5, 0], "components": [{"type": "RigidBody", "fields": {"isKinematic": true, "useGravity": false}},
            {"type": "BoxCollider"}]})");
        probe = Script<ZoneProbe>("Zone");
        ASSERT_TRUE(probe);
    }
    // Drives the tractor along z from `from` to `to` in quarter-metre steps.
    void Sweep(float from, float to) {
        for (float z = from; z <= to; z += 0.25f) {
            Place("Tractor", {0, 0.5f, z});
            if (z > 6 && z < 14) {
                EXPECT_TRUE(probe->zone.Contains(*At("Tractor"))) << "at z " << z;
            }
        }
    }
    ZoneProbe* probe = nullptr;
};

TEST_F(BodyZoneTest, ABodyOfSeveralCollidersArrivesOnceAndLeavesWithItsLastCollider) {
    Sweep(4, 10);  // hull and front marker in, then the cab too
    EXPECT_EQ(probe->enters, 1);
    Sweep(10, 14);  // the hull and its marker leave while the cab stays: no leave
    EXPECT_EQ(probe->exits, 0);
    Sweep(14, 17);  // the cab, the last one, leaves
    EXPECT_EQ(probe->exits, 1);
    EXPECT_EQ(probe->zone.BodyCount(), 0);
    Sweep(-3, 8);  // a second drive through is a second arrival
    EXPECT_EQ(probe->enters, 2);
}

TEST_F(BodyZoneTest, UntaggedBodiesChangeNothingAndDestroyedOrDisabledOnesDropOut) {
    Place("Bale", {0, 0.5f, 10});
    EXPECT_EQ(probe->enters, 0);
    EXPECT_EQ(probe->zone.BodyCount(), 0);
    Place("Tractor", {0, 0.5f, 7});  // the hull and the front marker inside
    ASSERT_EQ(probe->zone.BodyCount(), 1);
    At("Tractor/Hull")->GetComponent<BoxCollider>()->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(probe->zone.BodyCount(), 1);
    At("Tractor/FrontMark")->SetActive(false);
    Frames(2);
    EXPECT_EQ(probe->zone.BodyCount(), 0);
    At("Tractor/Hull")->GetComponent<BoxCollider>()->SetEnabled(true);
    Frames(3);
    EXPECT_EQ(probe->enters, 2);
    E().DestroyNow(At("Tractor"));
    Frames(2);
    EXPECT_EQ(probe->zone.BodyCount(), 0);
    EXPECT_EQ(probe->exits, 0);  // neither drop-out has an exit event of its own
}

}  // namespace
}  // namespace furrow::test
