// Trigger and collision events, and ray / line casts, through the real engine and Bullet.
#include <cmath>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

// Sends bodies through trigger volumes and onto colliders in the real engine, then reads back what
// the EventRecorder components on each side logged, and also casts rays at a fixed row of boxes.
// Event scenes are built first, callbacks are attached next, and only then does Run advance the
// simulation, so a recorder holds entries from its own scene alone. CrossTrigger fills the
// pointers that several scenarios share; they are raw, so they must not be followed once their
// object is destroyed. The ray scenarios mostly query without stepping at all.
class PhysicsEvents : public PhysicsTest {
protected:
    // A trigger volume at the origin and a body gliding through it along +x without gravity.
    // The body's collider sits on a child of the body's object.
    void CrossTrigger() {
        trigger = Object("Gate", {0, 0, 0});
        trigger->AddComponent<BoxCollider>()->isTrigger = true;
        // Spans x from -0.5 to 0.5 and y from -2 to 2. The height matters too: a sphere of radius
        // 0.4 at y = 2 still reaches down to 1.6 and so overlaps the gate.
        trigger->GetComponent<BoxCollider>()->size = {1, 4, 4};
        gateLog = trigger->AddComponent<EventRecorder>();

        mover = Object("Mover", {-4, 0, 0});
        RigidBody* body = mover->AddComponent<RigidBody>();
        body->useGravity = false;
        // At 4 m/s from x = -4, the 0.4 m sphere touches the gate when its centre reaches -0.9,
        // after about 0.78 s, and clears it at 0.9, after about 1.23 s.
        body->SetVelocity({4, 0, 0});
        moverLog = mover->AddComponent<EventRecorder>();
        part = Object("MoverPart", {-4, 0, 0}, &mover->GetTransform());
        part->AddComponent<SphereCollider>()->radius = 0.4f;
        partLog = part->AddComponent<EventRecorder>();
    }

    SceneObject* trigger = nullptr;
    SceneObject* mover = nullptr;
    SceneObject* part = nullptr;
    EventRecorder* gateLog = nullptr;
    EventRecorder* moverLog = nullptr;
    EventRecorder* partLog = nullptr;
};

TEST_F(PhysicsEvents, BodyCrossingATriggerEntersAndExitsOnceOnBothSides) {
    CrossTrigger();
    // One second puts the sphere's centre near x = 0, between the entry and exit times, so a
    // change to the speed or the gate's width has to keep this moment inside.
    Run(1.0f);
    // Inside the volume now: entered, not yet left.
    EXPECT_EQ(gateLog->Count("enter"), 1);
    EXPECT_EQ(gateLog->Count("exit"), 0);
    Run(2.0f);
    // Proves the mover really got past the gate, so a missing exit below can't be blamed on a body
    // that stopped short.
    ASSERT_GT(mover->GetTransform().Position().x, 2.0f);
    for (EventRecorder* log : {gateLog, moverLog, partLog}) {
        SCOPED_TRACE(log->Object().Name());
        EXPECT_EQ(log->Count("enter"), 1);
        EXPECT_EQ(log->Count("exit"), 1);
        // Exactly two entries also rules out a collision record, and the assertion guards the
        // indexing that follows.
        ASSERT_EQ(log->entries.size(), 2u);
        EXPECT_EQ(log->entries[0].kind, "enter");
    }
    // The gate is told about the collider (on the child); the body's side about the gate.
    EXPECT_EQ(gateLog->entries[0].other, "MoverPart");
    EXPECT_EQ(moverLog->entries[0].other, "Gate");
}

TEST_F(PhysicsEvents, TriggerSwitchedOffByItsFirstEnterGetsNoMore) {
    CrossTrigger();
    // A second body enters in the same step as the first.
    SceneObject* twin = SphereBody("Twin", {-4, 2, 0}, 0.4f);
    // Same start x, radius and speed as the mover's sphere, so both reach the gate together; 2 m
    // apart in y, the two spheres never touch each other.
    twin->GetComponent<RigidBody>()->useGravity = false;
    twin->GetComponent<RigidBody>()->SetVelocity({4, 0, 0});
    // Switches the gate off while the second pair's enter is still due, so a count of one shows
    // that the remaining delivery is dropped.
    gateLog->onEnter = [](EventRecorder& self, Collider&) { self.Object().SetActive(false); };
    Run(3.0f);
    EXPECT_EQ(gateLog->Count("enter"), 1);
    EXPECT_EQ(gateLog->Count("exit"), 0);
    // The gate left the world with its object: nobody hears of it again.
    EXPECT_EQ(moverLog->Count("exit") + partLog->Count("exit"), 0);
}

TEST_F(PhysicsEvents, DestroyingTheOtherSideInsideACallbackIsSafe) {
    CrossTrigger();
    // The mover carries a second collider, so two pairs begin in the same step.
    SceneObject* second = Object("MoverPart2", {-4, 0.5f, 0}, &mover->GetTransform());
    second->AddComponent<SphereCollider>()->radius = 0.3f;
    // Taken before the run because the callback destroys the mover; afterwards only this Ref can
    // be asked about it, as mover, moverLog, part and partLog all point at destroyed objects.
    Ref<SceneObject> moverRef(mover);
    gateLog->onEnter = [this](EventRecorder&, Collider& other) {
        // The collider handed over belongs to a child, so the way to the whole mover is through
        // the attached body; destroying that object takes both child colliders along, including
        // the one passed to this callback.
        engine.DestroyNow(&other.AttachedRigidBody()->Object());
    };
    Run(3.0f);
    EXPECT_FALSE(moverRef.IsValid());
    EXPECT_EQ(gateLog->Count("enter"), 1);
    EXPECT_EQ(gateLog->Count("exit"), 0);
}

TEST_F(PhysicsEvents, CollisionBeginsOncePerImpactWithTheImpactVelocity) {
    SceneObject* ground = Ground(0);
    EventRecorder* groundLog = ground->AddComponent<EventRecorder>();
    const float dropHeight = 2.0f;
    SceneObject* ball = SphereBody("Ball", {0, dropHeight + 0.5f, 0}, 0.5f, 2);
    EventRecorder* ballLog = ball->AddComponent<EventRecorder>();
    Run(3.0f);  // falls, lands, rests
    // An exact count after three seconds, most of them spent lying still, shows that lasting
    // contact adds no further records.
    ASSERT_EQ(ballLog->Count("collision"), 1);
    ASSERT_EQ(groundLog->Count("collision"), 1);

    // The ball's underside starts 2 m up, so v = sqrt(2 * 9.81 * 2), about 6.26 m/s. The 10%
    // tolerance below leaves room for the fixed step, which changes the speed by about 0.2 m/s at
    // a time.
    const float impactSpeed = std::sqrt(2 * 9.81f * dropHeight);
    const Collision& seenByBall = ballLog->entries[0].collision;
    EXPECT_EQ(seenByBall.collider.Get(), ground->GetComponent<BoxCollider>());
    EXPECT_EQ(seenByBall.rigidbody.Get(), nullptr);
    EXPECT_EQ(seenByBall.object.Get(), ground);
    EXPECT_NEAR(seenByBall.relativeVelocity.Length(), impactSpeed, 0.1f * impactSpeed);
    ASSERT_FALSE(seenByBall.contacts.empty());
    EXPECT_GT(seenByBall.contacts[0].normal.y, 0.9f);  // from the ground towards the ball
    EXPECT_NEAR(seenByBall.contacts[0].point.y, 0, 0.05f);

    // The same impact from the other side: the other party is now the ball with its body, and both
    // the normal and the relative velocity change sign.
    const Collision& seenByGround = groundLog->entries[0].collision;
    EXPECT_EQ(seenByGround.rigidbody.Get(), ball->GetComponent<RigidBody>());
    EXPECT_EQ(seenByGround.object.Get(), ball);
    EXPECT_LT(seenByGround.contacts[0].normal.y, -0.9f);
    EXPECT_NEAR(seenByGround.relativeVelocity.y, -seenByBall.relativeVelocity.y, 1e-4f);

    // Lifted and dropped again: a second impact, a second begin.
    ball->GetTransform().SetPosition({0, 1.5f, 0});
    // The underside is now 1 m up, a fall of roughly 0.45 s, so two seconds cover the landing with
    // time to spare.
    Run(2.0f);
    EXPECT_EQ(ballLog->Count("collision"), 2);
}

TEST_F(PhysicsEvents, StaticAndKinematicMeetingsMakeNoCollisionButKinematicTriggers) {
    // A kinematic body swept through a static trigger and a static box.
    SceneObject* wall = Object("Wall", {0, 0, 0});
    wall->AddComponent<BoxCollider>();
    EventRecorder* wallLog = wall->AddComponent<EventRecorder>();
    SceneObject* gate = Object("Gate", {0, 3, 0});
    gate->AddComponent<BoxCollider>()->isTrigger = true;
    EventRecorder* gateLog = gate->AddComponent<EventRecorder>();
    SceneObject* sweeper = BoxBody("Sweeper", {-3, 0, 0});
    sweeper->GetComponent<RigidBody>()->isKinematic = true;
    SceneObject* sweeper2 = BoxBody("Sweeper2", {-3, 3, 0});
    sweeper2->GetComponent<RigidBody>()->isKinematic = true;
    // Both sweepers go from x = -3 to 2.95 in steps of 0.05. Unit boxes overlap only while their
    // centres are less than 1 m apart, so each sweep begins and ends clear of its target, and the
    // gate can see a full enter and exit.
    for (int i = 0; i < 120; ++i) {
        sweeper->GetTransform().SetPosition({-3 + 0.05f * i, 0, 0});
        sweeper2->GetTransform().SetPosition({-3 + 0.05f * i, 3, 0});
        engine.RunFrame(1 / 60.f);
    }
    // The sweeper passes straight through the wall, so zero here means the overlap went
    // unreported, not that they missed each other.
    EXPECT_EQ(wallLog->Count("collision"), 0);
    EXPECT_EQ(gateLog->Count("enter"), 1);
    EXPECT_EQ(gateLog->Count("exit"), 1);
}

TEST_F(PhysicsEvents, KeptRecordsReadNoneOnceWhatTheyNameIsGone) {
    // A collision record, a ray hit and a wheel's ground hit, each kept past the call that gave
    // it: destroying what they name leaves them empty, never dangling.
    SceneObject* ground = Ground(0);
    EventRecorder* groundLog = ground->AddComponent<EventRecorder>();
    // Starts 0.1 m above the ground so that it has to land, which gives the ground's recorder an
    // impact to keep.
    SceneObject* crate = BoxBody("Crate", {6, 0.6f, 0}, Vec3::One(), 20);
    TestVehicle v = Vehicle({0, 0.25f, 0});
    Run(1.0f);
    // Copied out of the log by value, since groundLog is destroyed along with the ground. The name
    // filter passes over anything the vehicle may have caused.
    Collision landing;
    bool landed = false;
    for (const auto& e : groundLog->entries) {
        if (e.kind == "collision" && e.other == "Crate") landing = e.collision, landed = true;
    }
    ASSERT_TRUE(landed);
    RaycastHit ray;
    ASSERT_TRUE(world.Raycast({6, 5, 0}, {0, -1, 0}, 10, ray));
    WheelHit wheel;
    ASSERT_TRUE(v.wheels[0]->GetGroundHit(wheel));
    // Each reference is shown to be filled first; otherwise the empty checks at the end would pass
    // for records that never named anything.
    EXPECT_EQ(landing.collider.Get(), crate->GetComponent<BoxCollider>());
    EXPECT_EQ(landing.rigidbody.Get(), crate->GetComponent<RigidBody>());
    EXPECT_EQ(landing.object.Get(), crate);
    EXPECT_EQ(ray.collider.Get(), crate->GetComponent<BoxCollider>());
    EXPECT_EQ(ray.body.Get(), crate->GetComponent<RigidBody>());
    EXPECT_EQ(ray.object.Get(), crate);
    EXPECT_EQ(wheel.collider.Get(), ground->GetComponent<BoxCollider>());

    engine.DestroyNow(crate);
    engine.DestroyNow(ground);
    // False only if all three references are empty.
    EXPECT_FALSE(landing.collider || landing.rigidbody || landing.object);
    EXPECT_FALSE(ray.collider || ray.body || ray.object);
    EXPECT_FALSE(wheel.collider);
}

// ---- queries ------------------------------------------------------------------------------------

class PhysicsQueries : public PhysicsTest {
protected:
    void SetUp() override {
        // Along +z from the origin: a trigger at z = 2, a layer-2 box at z = 4, a layer-5 box at
        // z = 6 on a body, a plain box at z = 8.
        trigger = Object("Trigger", {0, 0, 2});
        // Unit boxes put the near faces half a metre before the centres, at z = 1.5, 3.5, 5.5 and
        // 7.5, which are the distances expected below.
        trigger->AddComponent<BoxCollider>()->isTrigger = true;
        ignored = Object("Ignored", {0, 0, 4});
        ignored->SetLayer(kIgnoreRaycastLayer);
        ignored->AddComponent<BoxCollider>();
        special = BoxBody("Special", {0, 0, 6});
        // The layer is changed after the collider exists, whereas the box before gets its layer
        // first, so both orders have to reach the world's filtering.
        special->SetLayer(5);
        // Keeps the box from falling out of the ray's path when a scenario runs frames.
        special->GetComponent<RigidBody>()->isKinematic = true;
        plain = Object("Plain", {0, 0, 8});
        plain->AddComponent<BoxCollider>();
    }
    SceneObject* trigger = nullptr;
    SceneObject* ignored = nullptr;
    SceneObject* special = nullptr;
    SceneObject* plain = nullptr;
};

TEST_F(PhysicsQueries, RaycastHonoursMasksAndTriggers) {
    struct Case {
        const char* name;
        // Bit n admits layer n, so 1u << 5 sees only layer 5.
        uint32_t mask;
        bool hitTriggers;
        float maxDistance;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {"default mask hits the trigger first", kDefaultMask, true, 100, "Trigger", 1.5f},
        {"without triggers the ignore-ray-cast box is skipped", kDefaultMask, false, 100, "Special",
         5.5f},
        {"all layers include layer 2", kAllLayers, false, 100, "Ignored", 3.5f},
        {"a mask of layer 5 alone", 1u << 5, true, 100, "Special", 5.5f},
        {"a mask of layer 0 alone", 1u << 0, false, 100, "Plain", 7.5f},
        {"too short", kDefaultMask, false, 5.0f, nullptr, 0},
        {"nothing on layer 9", 1u << 9, true, 100, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        // The direction is deliberately not of unit length: distances must still come back in
        // metres, 1.5 for the trigger and not 0.75.
        bool got = world.Raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance, hit, c.mask, c.hitTriggers);
        if (!c.expected) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        ASSERT_NE(hit.object.Get(), nullptr);
        EXPECT_EQ(hit.object->Name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The ray starts at the origin and runs along z, so the hit's z equals its distance.
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
        EXPECT_EQ(hit.body.Get(), std::string(c.expected) == "Special"
                                      ? special->GetComponent<RigidBody>()
                                      : nullptr);
    }
}

TEST_F(PhysicsQueries, LinecastStopsAtItsEnd) {
    RaycastHit hit;
    // Ends 0.1 m before the trigger's near face at 1.5.
    EXPECT_FALSE(world.Linecast({0, 0, 0}, {0, 0, 1.4f}, hit));
    // Cast backwards from z = 10, it meets the plain box's far face at 8.5, hence a distance of
    // 1.5 and a normal along +z.
    ASSERT_TRUE(world.Linecast({0, 0, 10}, {0, 0, 0}, hit, kDefaultMask, false));
    EXPECT_EQ(hit.object.Get(), plain);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, 1, 1e-3f);
}

TEST_F(PhysicsQueries, CollidersLeaveAndRejoinTheWorld) {
    RaycastHit hit;
    // Names the nearest non-trigger object on the default mask: special while it is in the world,
    // plain behind it otherwise.
    auto first = [&] {
        return world.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit, kDefaultMask, false) ? hit.object.Get()
                                                                                  : nullptr;
    };
    ASSERT_EQ(first(), special);
    // No frame is run between these switches and the queries, so each change has to show in the
    // very next cast.
    special->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(first(), plain);
    special->GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_EQ(first(), special);
    special->SetActive(false);
    EXPECT_EQ(first(), plain);
    special->SetActive(true);
    EXPECT_EQ(first(), special);
    engine.DestroyNow(special);
    EXPECT_EQ(first(), plain);
    // Added mid-game, and moved: the world follows.
    SceneObject* late = Object("Late", {0, 0, 3});
    late->AddComponent<SphereCollider>();
    EXPECT_EQ(first(), late);
    late->GetTransform().SetPosition({0, 5, 3});
    // Unlike adding or disabling, the move is given a few frames before the query; at y = 5 the
    // sphere is clear of the ray, and with special destroyed plain is next in line.
    Run(0.05f);
    EXPECT_EQ(first(), plain);
}

}  // namespace
}  // namespace furrow::test
