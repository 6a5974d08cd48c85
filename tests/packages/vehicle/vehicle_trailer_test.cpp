// Hitching the content's trailer to a tractor: reach, hooks, camera focus, towing.
#include <algorithm>

#include "core/time.h"
#include "packages/vehicle/follow_camera.h"
#include "tests/packages/vehicle/vehicle_fixture.h"

namespace furrow::test {
namespace {

// The game's cargo script as the trailer sees it: a registered TrailerAttached operation.
class TestCargo : public Script {
public:
    Ref<SceneObject> cargo;
    std::vector<std::string>* journal = nullptr;
    void TrailerAttached() {
        if (SceneObject* c = cargo.Get()) c->SetActive(true);
        if (journal) journal->push_back("cargo shown");
    }
};

class VehicleTrailer : public VehicleTest {
protected:
    static void SetUpTestSuite() {
        VehicleTest::SetUpTestSuite();
        RegisterType<TestCargo>("TestCargo").Op("TrailerAttached", &TestCargo::TrailerAttached);
    }

    // Tractor0 at the origin facing +z and the trailer behind it, its coupling `gap` metres
    // short of the tractor's hitch point.
    void Place(float gap) {
        tractor = Spawn("Tractor0")->GetComponent<vehicle::Vehicle>();
        SceneObject* t = Spawn("Trailer", {0, 0, -8});
        trailer = t->GetComponent<vehicle::Trailer>();
        hitch = tractor->Object().GetComponentInChildren<vehicle::HitchPoint>();
        ASSERT_TRUE(tractor && trailer && hitch);
        Vec3 offset =
            hitch->GetTransform().Position() - trailer->CouplingPosition() - Vec3(0, 0, gap);
        offset.y = 0;
        t->GetTransform().SetPosition(t->GetTransform().Position() + offset);
    }

    vehicle::Vehicle* tractor = nullptr;
    vehicle::Trailer* trailer = nullptr;
    vehicle::HitchPoint* hitch = nullptr;
};

TEST_F(VehicleTrailer, HitchesOnlyWithinReachOrByTheHitchOperation) {
    Ground();
    Place(2.0f);  // beyond the 1.2 m reach
    Run(1);
    EXPECT_FALSE(trailer->IsAttached());
    EXPECT_TRUE(trailer->GetComponent<RigidBody>()->isKinematic);
    trailer->Hitch();  // a button reaches 3 m
    EXPECT_TRUE(trailer->IsAttached());
    EXPECT_FALSE(trailer->GetComponent<RigidBody>()->isKinematic);
    EXPECT_EQ(trailer->AttachedTo(), hitch);
    Run(1);
    // The joint drew the two together.
    EXPECT_LT(Distance(trailer->Joint()->WorldAnchor(), trailer->Joint()->ConnectedWorldAnchor()),
              0.05f);
    trailer->Unhitch();
    Run(0.5f);
    EXPECT_FALSE(trailer->IsAttached());
    // Unhitched in reach it does not grab again until the tractor has pulled away and come back.
    Run(1);
    EXPECT_FALSE(trailer->IsAttached());

    engine.DestroyNow(&tractor->Object());
    engine.DestroyNow(&trailer->Object());
    Place(0.6f);
    Run(0.2f);
    EXPECT_TRUE(trailer->IsAttached());
}

TEST_F(VehicleTrailer, HitchCallsTheGameHooksInOrderAndFocusesTheCamera) {
    Ground();
    std::vector<std::string> journal;
    SceneObject* cam = engine.CreateObject("MainCamera");
    vehicle::FollowCamera* follow = cam->AddComponent<vehicle::FollowCamera>();
    SceneObject* cargoObject = engine.CreateObject("Cargo");
    cargoObject->SetActive(false);
    TestCargo* cargo = engine.CreateObject("CargoManager")->AddComponent<TestCargo>();
    cargo->cargo = Ref<SceneObject>(cargoObject);
    cargo->journal = &journal;
    SceneObject* destination = engine.CreateObject("Destination");
    Ref<SceneObject> destinationRef(destination);

    Place(3.0f);
    trailer->cargoManager = Ref<Script>(cargo);
    trailer->Destinationtrigger = destinationRef;
    trailer->onAttached = [&] { journal.push_back("attached"); };
    Run(0.5f);
    const float before = follow->FocusDistance();
    ASSERT_EQ(follow->Target(), tractor);

    trailer->Hitch();
    const float hitchedAt = Time::GameTime();
    EXPECT_EQ(journal, (std::vector<std::string>{"cargo shown", "attached"}));
    EXPECT_TRUE(cargoObject->IsActiveSelf());
    // The camera fitted itself to tractor and trailer together.
    EXPECT_GT(follow->FocusDistance(), before);

    while (destinationRef && Time::GameTime() < hitchedAt + 5) engine.RunFrame(1 / 60.f);
    EXPECT_FALSE(destinationRef);
    EXPECT_NEAR(Time::GameTime() - hitchedAt, 3, 0.05f);

    // Unhitching refocuses on the tractor alone; with TPSAutoFocus off nothing refocuses.
    trailer->Unhitch();
    EXPECT_FLOAT_EQ(follow->FocusDistance(), before);
    follow->TPSAutoFocus = false;
    follow->distance = 3;
    trailer->Hitch();
    EXPECT_FLOAT_EQ(follow->FocusDistance(), before);
}

TEST_F(VehicleTrailer, HitchedTrailerFollowsATurnAndAReverseWithoutSeparating) {
    Ground();
    Place(0.5f);
    Run(1);
    ASSERT_TRUE(trailer->IsAttached());
    HitchJoint* joint = trailer->Joint();
    float worst = 0;
    // Jitter: the largest frame-to-frame change in the rate the trailer swings relative to the
    // tractor (degrees per frame per frame); a joint that chatters shows here first.
    float jitter = 0, lastAngle = 0, lastRate = 0;
    int frames = 0;
    auto frame = [&] {
        engine.RunFrame(1 / 60.f);
        worst = std::max(worst, Distance(joint->WorldAnchor(), joint->ConnectedWorldAnchor()));
        float angle = Heading(tractor->GetTransform()) - Heading(trailer->GetTransform());
        float rate = std::remainder(angle - lastAngle, 360.f);
        if (frames++ > 1) jitter = std::max(jitter, std::fabs(rate - lastRate));
        lastAngle = angle;
        lastRate = rate;
    };
    Drive(1, 0, 0);
    for (int i = 0; i < 180; ++i) frame();
    Drive(0.6f, -1, 0);  // a swing to the left first
    for (int i = 0; i < 120; ++i) frame();
    auto turnedRight = [&] {
        float heading = Heading(tractor->GetTransform());
        return heading >= 90 && heading < 180;
    };
    Drive(0.6f, 1, 0);
    for (int guard = 0; !turnedRight() && guard < 60 * 30; ++guard) frame();
    ASSERT_TRUE(turnedRight());
    Drive(0.6f, 0, 0);
    for (int i = 0; i < 240; ++i) frame();
    EXPECT_GT(Heading(trailer->GetTransform()), 60);  // came round behind the tractor
    EXPECT_GT(tractor->GetTransform().Up().y, 0.9f);
    EXPECT_GT(trailer->GetTransform().Up().y, 0.9f);

    Vec3 beforeReverse = trailer->GetTransform().Position();
    Drive(0, 0, 1);
    for (int i = 0; i < 60 * 8; ++i) frame();
    EXPECT_EQ(tractor->Direction(), -1);
    // Pushed backwards along the tractor's heading (−x after the right turn).
    EXPECT_LT(trailer->GetTransform().Position().x, beforeReverse.x - 2);
    EXPECT_TRUE(trailer->IsAttached());
    EXPECT_LT(worst, 0.05f);
    EXPECT_LT(jitter, 0.5f);
}

TEST_F(VehicleTrailer, ResetPutsATippedTractorAndItsJackknifedTrailerUprightInLine) {
    Ground();
    Place(0.5f);
    Run(1);
    ASSERT_TRUE(trailer->IsAttached());
    // Jackknife the pair in a hard turn, then roll the tractor onto its side.
    Drive(0.8f, 1, 0);
    Run(4);
    Inputs().ClearScriptedInput();
    Transform& t = tractor->GetTransform();
    t.SetPositionAndRotation(t.Position() + Vec3(0, 1, 0), Quat::Euler(0, 40, 95));
    Run(2);
    ASSERT_LT(t.Up().y, 0.5f);

    vehicle::ResetUpright(tractor->Object(), {30, 0.3f, 40}, 90);
    Run(2);
    EXPECT_GT(t.Up().y, 0.99f);
    EXPECT_NEAR(Heading(t), 90, 2);
    EXPECT_LT(Distance(t.Position(), {30, 0, 40}), 0.5f);
    EXPECT_TRUE(tractor->IsGrounded());
    EXPECT_LT(tractor->Body()->Velocity().Length(), 0.2f);
    // The trailer is still hitched, straight behind the tractor (to its west) and at rest.
    EXPECT_TRUE(trailer->IsAttached());
    EXPECT_NEAR(Heading(trailer->GetTransform()), 90, 3);
    EXPECT_LT(trailer->GetTransform().Position().x, 30 - 4);
    EXPECT_NEAR(trailer->GetTransform().Position().z, 40, 0.3f);
    EXPECT_LT(Distance(trailer->CouplingPosition(), hitch->GetTransform().Position()), 0.15f);
    EXPECT_LT(trailer->GetComponent<RigidBody>()->Velocity().Length(), 0.2f);
}

}  // namespace
}  // namespace furrow::test
