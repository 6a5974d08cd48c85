// The autopilot on real Bullet: a route's stops and detours as a level lays them out.
#include <algorithm>

#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/route_stop.h"
#include "tests/packages/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

class AutopilotRoute : public VehicleTest {
protected:
    static void SetUpTestSuite() {
        VehicleTest::SetUpTestSuite();
        static bool registered = false;
        if (!registered) vehicle::Autopilot::Register();
        registered = true;
    }
    AutopilotRoute() {
        Ground();
        tractor = Spawn("Tractor0", {0, 0.6f, 0});
        routeObject = engine.CreateObject("Route");
    }
    SceneObject* Point(const char* name, Vec3 at) {
        SceneObject* p = engine.CreateObject(name);
        p->GetTransform().SetParent(&routeObject->GetTransform());
        p->GetTransform().SetPosition(at);
        return p;
    }
    vehicle::Autopilot* Start() {
        Run(1);  // on its springs
        EXPECT_TRUE(vehicle::Autopilot::SetForActiveLevel(true));
        return engine.FindObjectOfType<vehicle::Autopilot>();
    }
    float FlatDistance(Vec3 to) const {
        Vec3 p = tractor->GetTransform().Position();
        return std::hypot(p.x - to.x, p.z - to.z);
    }
    SceneObject* tractor = nullptr;
    SceneObject* routeObject = nullptr;
};

TEST_F(AutopilotRoute, WaitsAtRestOnAStopUntilItsObjectShowsOrGoesThenDrivesOn) {
    struct Case {
        const char* name;
        vehicle::RouteWaitUntil until;
        bool gateActive;
    };
    for (Case c : {Case{"until active", vehicle::RouteWaitUntil::Active, false},
                   Case{"until gone", vehicle::RouteWaitUntil::Gone, true}}) {
        SCOPED_TRACE(c.name);
        SceneObject* gate = engine.CreateObject("Gate");
        gate->SetActive(c.gateActive);
        auto* stop = Point("Load", {0, 0, 25})->AddComponent<vehicle::RouteStop>();
        stop->kind = vehicle::RouteStopKind::Wait;
        stop->waitFor = Ref<SceneObject>(gate);
        stop->until = c.until;
        Point("Bay", {0, 0, 50});
        vehicle::Autopilot* pilot = Start();
        ASSERT_TRUE(pilot && tractor);
        Run(15);
        EXPECT_TRUE(pilot->IsWaiting());
        EXPECT_LT(FlatDistance({0, 0, 25}), 0.5f);
        Run(5);  // held there, braked
        EXPECT_LT(FlatDistance({0, 0, 25}), 0.5f);
        EXPECT_NEAR(tractor->GetComponent<vehicle::Vehicle>()->Speed(), 0, 0.5f);

        gate->SetActive(!c.gateActive);
        Run(20);
        EXPECT_TRUE(pilot->HasArrived());
        EXPECT_LT(FlatDistance({0, 0, 50}), 0.5f);

        // The next case drives the same route from the start again.
        engine.DestroyNow(gate);
        for (Transform* child : std::vector<Transform*>(routeObject->GetTransform().Children()))
            engine.DestroyNow(&child->Object());
        vehicle::Autopilot::SetForActiveLevel(false);
        const float heading = 0;
        vehicle::Teleport(*tractor, {0, 0.6f, 0}, &heading);
    }
}

// A point's calls are made once, as the drive leaves it: a light switched on along the middle
// stretch of the route and off again at its end, as a plough is along a field's row.
TEST_F(AutopilotRoute, MakesAPointsCallsOnceAsTheDriveLeavesIt) {
    SceneObject* light = engine.CreateObject("Light");
    light->SetActive(false);
    auto turn = [&](const char* name, Vec3 at, bool on) {
        UIBinding b;
        b.target = Ref<SceneObject>(light);
        b.typeName = "SceneObject";
        b.operation = "SetActive";
        b.hasArg = true;
        b.arg = on;
        Point(name, at)->AddComponent<vehicle::RouteStop>()->onPass.push_back(b);
    };
    turn("On", {0, 0, 15}, true);
    turn("Off", {0, 0, 35}, false);
    Point("End", {0, 0, 55});
    vehicle::Autopilot* pilot = Start();
    ASSERT_TRUE(pilot);
    float firstOn = -1, lastOn = -1;
    int switches = 0;
    bool was = false;
    for (int i = 0; i < 60 * 30 && !pilot->HasArrived(); ++i) {
        engine.RunFrame(1.0f / 60);
        const bool on = light->IsActiveInHierarchy();
        const float z = tractor->GetTransform().Position().z;
        if (on && firstOn < 0) firstOn = z;
        if (on) lastOn = z;
        switches += on != was;
        was = on;
    }
    EXPECT_TRUE(pilot->HasArrived());
    EXPECT_EQ(switches, 2) << "on once, off once";
    EXPECT_NEAR(firstOn, 15, 1.0f);
    EXPECT_NEAR(lastOn, 35, 1.0f);
    EXPECT_FALSE(light->IsActiveInHierarchy());
}

// A detour round a hazard on the road is a pair of plain points beside it: the vehicle keeps to
// them, well clear of the road's middle, and comes back to the line afterwards.
TEST_F(AutopilotRoute, KeepsToTheDetourPointsBesideAHazard) {
    Point("Out", {3.5f, 0, 25});
    Point("Past", {3.5f, 0, 40});
    Point("End", {0, 0, 70});
    vehicle::Autopilot* pilot = Start();
    ASSERT_TRUE(pilot);
    float closestToHazard = 100;  // a trap in the middle of the road, z 28 .. 37
    for (int i = 0; i < 60 * 40 && !pilot->HasArrived(); ++i) {
        engine.RunFrame(1.0f / 60);
        Vec3 p = tractor->GetTransform().Position();
        if (p.z > 28 && p.z < 37) closestToHazard = std::min(closestToHazard, std::fabs(p.x));
    }
    EXPECT_TRUE(pilot->HasArrived());
    EXPECT_GT(closestToHazard, 2.5f);
    EXPECT_LT(FlatDistance({0, 0, 70}), 0.5f);
}

// Reversing into a bay: forward past it, at rest, then backwards onto it, ending on the point and
// facing away from the way it came; straight back, and back round into a bay beside the road.
TEST_F(AutopilotRoute, ReversesIntoABayFacingAwayFromTheWayIn) {
    struct Case {
        const char* name;
        std::vector<Vec3> reverse;  // the Reverse points after the stop at (0, 0, 30)
        Vec3 facing;
    };
    const Case cases[] = {
        {"straight back", {{0, 0, 18}}, {0, 0, 1}},
        {"round into a bay on the left", {{-2.5f, 0, 22}, {-5, 0, 16}, {-5, 0, 8}}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point("Past", {0, 0, 30});
        for (Vec3 at : c.reverse)
            Point("Back", at)->AddComponent<vehicle::RouteStop>()->kind =
                vehicle::RouteStopKind::Reverse;
        vehicle::Autopilot* pilot = Start();
        ASSERT_TRUE(pilot);
        auto* driven = tractor->GetComponent<vehicle::Vehicle>();
        float fastestBack = 0, forwardAfterStop = 0;
        bool reversing = false;
        for (int i = 0; i < 60 * 60 && !pilot->HasArrived(); ++i) {
            engine.RunFrame(1.0f / 60);
            reversing = reversing || driven->Speed() < -0.5f;
            if (reversing) forwardAfterStop = std::max(forwardAfterStop, driven->Speed());
            fastestBack = std::min(fastestBack, driven->Speed());
        }
        EXPECT_TRUE(pilot->HasArrived());
        EXPECT_LT(FlatDistance(c.reverse.back()), 0.5f);
        Vec3 f = tractor->GetTransform().Forward();
        EXPECT_GT(Dot(Vec3(f.x, 0, f.z).Normalized(), c.facing), std::cos(kDeg2Rad * 8));
        EXPECT_LT(fastestBack, -2.0f) << "it drove backwards";
        EXPECT_LT(forwardAfterStop, 0.6f) << "once reversing it does not drive forward";
        Run(2);  // held where it stopped
        EXPECT_LT(FlatDistance(c.reverse.back()), 0.5f);

        for (Transform* child : std::vector<Transform*>(routeObject->GetTransform().Children()))
            engine.DestroyNow(&child->Object());
        vehicle::Autopilot::SetForActiveLevel(false);
        const float heading = 0;
        vehicle::Teleport(*tractor, {0, 0.6f, 0}, &heading);
    }
}

}  // namespace
}  // namespace furrow::test
