// Rigid bodies, compounds, kinematic switching, interpolation, terrain and bad data.
#include <chrono>
#include <cmath>
#include <limits>

#include "tests/engine/physics/physics_fixture.h"

namespace furrow::test {
namespace {

using PhysicsBodies = PhysicsTest;

TEST_F(PhysicsBodies, BodiesFallAndRestOnABox) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> addShape;
        float restHeight;  // origin above the box top at rest
    };
    const Case cases[] = {
        {"box",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>()->size = {1, 0.6f, 2};
         },
         0.3f},
        {"sphere", [](SceneObject& o) { o.AddComponent<SphereCollider>()->radius = 0.35f; }, 0.35f},
        {"capsule",
         [](SceneObject& o) {
             auto* c = o.AddComponent<CapsuleCollider>();
             c->radius = 0.25f;
             c->height = 1.5f;
             c->direction = 0;  // lying along x
         },
         0.25f},
        {"offset box",
         [](SceneObject& o) {
             auto* b = o.AddComponent<BoxCollider>();
             b->center = {0, 0.5f, 0};
         },
         0.0f},
    };
    Object("Table", {0, 1, 0})->AddComponent<BoxCollider>()->size = {20, 2, 20};  // top at y = 2
    float x = -6;
    std::vector<std::pair<SceneObject*, float>> bodies;
    for (const Case& c : cases) {
        SceneObject* o = Object(c.name, {x, 4, 0});
        c.addShape(*o);
        o->AddComponent<RigidBody>()->mass = 3;
        bodies.push_back({o, c.restHeight});
        x += 4;
    }
    Run(3.0f);
    for (auto& [o, rest] : bodies) {
        SCOPED_TRACE(o->Name());
        Vec3 p = o->GetTransform().Position();
        EXPECT_NEAR(p.y, 2 + rest, 0.01f);
        EXPECT_LT(o->GetComponent<RigidBody>()->Velocity().Length(), 0.05f);
    }
}

// A simulated collider's fields are looked at again once it is told they changed (by reflection
// or by the code that wrote them); until then the world keeps the shape it built.
TEST_F(PhysicsBodies, ChangedColliderFieldsTakeEffectOnceMarked) {
    struct Case {
        const char* name;
        std::function<void(BoxCollider&)> change;
        float restY;  // of the box body on the changed table
    };
    const Case cases[] = {
        {"resized in code",
         [](BoxCollider& b) {
             b.size = {20, 4, 20};
             b.OnFieldsChanged();
         },
         3.5f},
        {"resized through reflection",
         [](BoxCollider& b) {
             const FieldInfo* f = b.Type()->FindField("size");
             ASSERT_NE(f, nullptr);
             struct NoPaths : LoadContext {
                 SceneObject* ResolvePath(const std::string&) const override { return nullptr; }
             };
             EXPECT_EQ(f->apply(b, Json::parse("[20, 4, 20]"), NoPaths{}), "");
         },
         3.5f},
        {"made a trigger",
         [](BoxCollider& b) {
             b.isTrigger = true;
             b.OnFieldsChanged();
         },
         -100},
        {"written but not marked",
         [](BoxCollider& b) {
             b.size = {20, 4, 20};
         },
         2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* table = Object("Table", {0, 1, 0});
        auto* top = table->AddComponent<BoxCollider>();
        top->size = {20, 2, 20};  // top at y = 2, or 3 when 4 high
        SceneObject* box = BoxBody("Box", {0, 3, 0});
        Run(2.0f);
        ASSERT_NEAR(box->GetTransform().Position().y, 2.5f, 0.01f);
        c.change(*top);
        box->GetComponent<RigidBody>()->WakeUp();
        Run(2.0f);
        float y = box->GetTransform().Position().y;
        if (c.restY < 0)
            EXPECT_LT(y, 0);
        else
            EXPECT_NEAR(y, c.restY, 0.05f);
        engine.DestroyNow(box);
        engine.DestroyNow(table);
    }
}

TEST_F(PhysicsBodies, ChildCollidersJoinTheirAncestorsBody) {
    Ground(0);
    // A dumbbell: the body's own object has no collider, two children carry spheres.
    SceneObject* bar = Object("Bar", {0, 3, 0});
    RigidBody* body = bar->AddComponent<RigidBody>();
    body->mass = 10;
    SceneObject* left = Object("Left", {-1, 3, 0}, &bar->GetTransform());
    SceneObject* right = Object("Right", {1, 3, 0}, &bar->GetTransform());
    left->AddComponent<SphereCollider>()->radius = 0.5f;
    right->AddComponent<SphereCollider>()->radius = 0.5f;
    // A grandchild with a body of its own is a separate body.
    SceneObject* rider = Object("Rider", {0, 5, 0}, &bar->GetTransform());
    rider->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    rider->AddComponent<RigidBody>();
    Run(3.0f);

    EXPECT_EQ(left->GetComponent<SphereCollider>()->AttachedRigidBody(), body);
    EXPECT_EQ(right->GetComponent<SphereCollider>()->AttachedRigidBody(), body);
    EXPECT_EQ(rider->GetComponent<BoxCollider>()->AttachedRigidBody(),
              rider->GetComponent<RigidBody>());
    // Rests level on both spheres, the children moved with it.
    EXPECT_NEAR(bar->GetTransform().Position().y, 0.5f, 0.01f);
    EXPECT_NEAR(left->GetTransform().Position().y, 0.5f, 0.01f);
    EXPECT_NEAR(right->GetTransform().Position().x - left->GetTransform().Position().x, 2, 1e-3f);
    Bounds b = right->GetComponent<SphereCollider>()->GetBounds();
    EXPECT_NEAR(b.center.x, right->GetTransform().Position().x, 0.01f);
    EXPECT_NEAR(b.Min().y, 0, 0.02f);

    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({1, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider.Get(), right->GetComponent<SphereCollider>());
    EXPECT_EQ(hit.body.Get(), body);
    EXPECT_EQ(hit.object.Get(), right);

    // A collider added to a child joins the same body mid-game; the body's contact with the
    // ground now comes through it (it sticks out below the spheres).
    SceneObject* keel =
        Object("Keel", bar->GetTransform().Position() + Vec3(0, -0.4f, 0), &bar->GetTransform());
    keel->AddComponent<BoxCollider>()->size = {0.2f, 0.4f, 0.2f};
    Run(2.0f);
    EXPECT_EQ(keel->GetComponent<BoxCollider>()->AttachedRigidBody(), body);
    EXPECT_NEAR(keel->GetComponent<BoxCollider>()->GetBounds().Min().y, 0, 0.02f);
}

TEST_F(PhysicsBodies, BecomingKinematicStopsAtOnceAndReleasingFalls) {
    SceneObject* o = BoxBody("Crate", {0, 10, 0});
    RigidBody* body = o->GetComponent<RigidBody>();
    body->useGravity = false;
    body->SetVelocity({5, 0, 0});
    Run(0.5f);
    ASSERT_NEAR(body->Velocity().x, 5, 1e-3f);
    body->SetKinematic(true);
    EXPECT_EQ(body->Velocity(), Vec3());
    Vec3 held = o->GetTransform().Position();
    Run(1.0f);
    EXPECT_EQ(o->GetTransform().Position(), held);
    // Forces and velocities do nothing to a kinematic body.
    body->AddForce({1000, 0, 0});
    body->SetVelocity({3, 0, 0});
    Run(0.2f);
    EXPECT_EQ(o->GetTransform().Position(), held);

    body->useGravity = true;
    body->SetKinematic(false);
    Run(1.0f);
    Vec3 p = o->GetTransform().Position();
    EXPECT_NEAR(p.x, held.x, 1e-3f);
    EXPECT_NEAR(p.y, held.y - 0.5f * 9.81f, 0.15f);  // a second of free fall from rest
    EXPECT_FALSE(body->isKinematic);
}

TEST_F(PhysicsBodies, KinematicBodyDrivenByItsTransformPushesOthers) {
    Ground(0);
    SceneObject* pusher = BoxBody("Pusher", {-3, 0.5f, 0});
    pusher->GetComponent<RigidBody>()->isKinematic = true;
    SceneObject* crate = BoxBody("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
    for (int i = 0; i < 120; ++i) {
        pusher->GetTransform().SetPosition({-3 + 0.05f * i, 0.5f, 0});
        engine.RunFrame(1 / 60.f);
    }
    EXPECT_GT(crate->GetTransform().Position().x, 2.0f);
    EXPECT_NEAR(pusher->GetTransform().Position().x, -3 + 0.05f * 119, 1e-4f);
}

TEST_F(PhysicsBodies, TeleportKeepsVelocityAndForcesAccelerate) {
    SceneObject* o = SphereBody("Probe", {0, 0, 0});
    RigidBody* body = o->GetComponent<RigidBody>();
    body->useGravity = false;
    body->mass = 2;
    body->drag = 0;
    body->SetVelocity({0, 0, 1});
    Run(0.5f);
    o->GetTransform().SetPosition(o->GetTransform().Position() + Vec3(100, 0, 0));
    Run(0.5f);
    EXPECT_NEAR(o->GetTransform().Position().x, 100, 1e-4f);
    EXPECT_NEAR(o->GetTransform().Position().z, 1.0f, 0.05f);
    // 4 N on 2 kg for one fixed step.
    Vec3 before = body->Velocity();
    body->AddForce({4, 0, 0});
    world.Step(0.02f);
    EXPECT_NEAR(body->Velocity().x - before.x, 2 * 0.02f, 1e-4f);
    body->AddForce({0, 3, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(body->Velocity().y, 3, 1e-4f);
    // Spin about y: the point one metre out along x moves along -z (left-handed, clockwise seen
    // from above).
    body->SetVelocity({});
    body->SetAngularVelocity({0, 2, 0});
    Vec3 pv = body->GetPointVelocity(body->WorldCenterOfMass() + Vec3(1, 0, 0));
    EXPECT_NEAR(pv.z, -2, 1e-4f);
}

TEST_F(PhysicsBodies, CentreOfMassMovesWhereTheBodyTipsOver) {
    Ground(0);
    // A plank across a narrow ridge: with the centre of mass over the ridge it balances; moved
    // to one end, that end goes down.
    Object("Ridge", {0, 0.5f, 0})->AddComponent<BoxCollider>()->size = {0.1f, 1, 2};
    SceneObject* plank = BoxBody("Plank", {0, 1.06f, 0}, {4, 0.1f, 1}, 10);
    RigidBody* body = plank->GetComponent<RigidBody>();
    Run(1.0f);
    EXPECT_NEAR(plank->GetTransform().Up().y, 1, 1e-3f);
    body->SetCenterOfMass({1.5f, 0, 0});
    EXPECT_EQ(body->GetCenterOfMass(), Vec3(1.5f, 0, 0));
    body->WakeUp();
    Run(2.0f);
    Vec3 rightEnd = plank->GetTransform().TransformPoint({2, 0, 0});
    EXPECT_LT(rightEnd.y, 0.3f);
    EXPECT_NEAR(body->WorldCenterOfMass().x, plank->GetTransform().TransformPoint({1.5f, 0, 0}).x,
                1e-3f);
}

TEST_F(PhysicsBodies, FreezeRotationAndSleep) {
    Ground(0);
    SceneObject* o = BoxBody("Block", {0, 2, 0});
    RigidBody* body = o->GetComponent<RigidBody>();
    body->freezeRotation = true;
    body->SetAngularVelocity({3, 1, 2});
    Run(3.0f);
    EXPECT_NEAR(Angle(o->GetTransform().Rotation(), Quat::Identity()), 0, 0.01f);
    EXPECT_TRUE(body->IsSleeping());
    body->WakeUp();
    EXPECT_FALSE(body->IsSleeping());
    body->Sleep();
    EXPECT_TRUE(body->IsSleeping());
}

TEST_F(PhysicsBodies, InterpolatedBodiesShowABlendOnlyToTheLateHooks) {
    // Scripts' hooks: an early one (created first) and a late one (created after the body).
    struct Probe : Script {
        std::vector<float> frameY, afterY;
        Ref<SceneObject> target;
        void OnFrame() override { frameY.push_back(target.Get()->GetTransform().Position().y); }
        void OnAfterFrame() override {
            afterY.push_back(target.Get()->GetTransform().Position().y);
        }
    };
    RegisterType<Probe>("TestInterpolationProbe");
    SceneObject* early = Object("Early", {});
    Probe* earlyProbe = early->AddComponent<Probe>();
    SceneObject* ball = SphereBody("Ball", {0, 50, 0});
    ball->GetComponent<RigidBody>()->interpolate = true;
    SceneObject* late = Object("Late", {});
    Probe* lateProbe = late->AddComponent<Probe>();
    earlyProbe->target = lateProbe->target = Ref<SceneObject>(ball);
    Run(1.0f);
    ASSERT_EQ(earlyProbe->frameY.size(), lateProbe->afterY.size());
    int blended = 0;
    for (size_t i = 2; i < lateProbe->afterY.size(); ++i) {
        // The blend lags the simulated pose of the same frame, never beyond the step before it.
        EXPECT_GE(lateProbe->afterY[i], earlyProbe->frameY[i] - 1e-4f);
        float oneStep = 9.81f * (static_cast<float>(i) / 60.0f) * 0.02f + 2e-3f;
        EXPECT_LE(lateProbe->afterY[i], earlyProbe->frameY[i] + oneStep);
        blended += lateProbe->afterY[i] > earlyProbe->frameY[i] + 1e-5f ? 1 : 0;
        // Every frame's early hooks see the simulated pose again, not the blend.
        EXPECT_EQ(earlyProbe->frameY[i], lateProbe->frameY[i]);
    }
    EXPECT_GT(blended, 20);
    // A script move while a blend is shown is a teleport, not undone.
    ball->GetTransform().SetPosition({0, 100, 0});
    engine.RunFrame(1 / 60.f);
    EXPECT_GT(ball->GetTransform().Position().y, 99);
}

// ---- terrain ------------------------------------------------------------------------------------

class PhysicsTerrain : public PhysicsTest {
protected:
    void SetUp() override {
        land = Object("Land", {-16, 0, -16});
        terrain = land->AddComponent<Terrain>();
        terrain->SetData(std::make_shared<TerrainData>(33, Vec3{32, 10, 32}));
        HeightWindow all = terrain->Data().GetHeights(0, 0, 33, 33);
        for (float& h : all.values) h = 0.1f;  // 1 m
        terrain->Data().SetHeights(0, 0, all);
        land->AddComponent<TerrainCollider>();
    }
    // Sets the 9×9 samples around the centre (x, z in 12..20) to `normalised`.
    void SetCentre(float normalised) {
        HeightWindow w;
        w.width = w.height = 9;
        w.values.assign(81, normalised);
        terrain->Data().SetHeights(12, 12, w);
    }
    SceneObject* land = nullptr;
    Terrain* terrain = nullptr;
};

TEST_F(PhysicsTerrain, HeightsAreReadWrittenAndSampledOnTheColliderSurface) {
    SetCentre(0.3f);
    HeightWindow w = terrain->Data().GetHeights(11, 16, 3, 1);
    ASSERT_EQ(w.values.size(), 3u);
    EXPECT_FLOAT_EQ(w.At(0, 0), 0.1f);
    EXPECT_FLOAT_EQ(w.At(1, 0), 0.3f);
    EXPECT_FLOAT_EQ(w.At(2, 0), 0.3f);
    // Samples lie one metre apart; between (11, z) at 1 m and (12, z) at 3 m the ground slopes.
    struct Case {
        float x, z;
    };
    for (Case c : {Case{0, 0}, Case{-4.5f, 0.25f}, Case{-4.2f, -4.7f}, Case{7.5f, 3.1f}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        RaycastHit hit;
        ASSERT_TRUE(world.Raycast({c.x, 20, c.z}, {0, -1, 0}, 40, hit));
        EXPECT_EQ(hit.object.Get(), land);
        EXPECT_NEAR(terrain->SampleHeight({c.x, 0, c.z}), hit.point.y, 1e-3f);
    }
    EXPECT_NEAR(terrain->SampleHeight({0, 0, 0}), 3, 1e-4f);
    // Out of range: clipped and clamped, logged.
    LogCapture log(LogLevel::Warning);
    HeightWindow big;
    big.width = big.height = 2;
    big.values = {2.0f, -1.0f, 0.5f, 0.5f};
    terrain->Data().SetHeights(32, 32, big);
    EXPECT_FLOAT_EQ(terrain->Data().GetHeight(32, 32), 1.0f);
    EXPECT_TRUE(log.Contains("outside"));
    EXPECT_TRUE(log.Contains("0..1"));
}

TEST_F(PhysicsTerrain, GroundAndMeshSurfacesAreHitOnlyFromTheirFront) {
    // A 4 m square mesh facing up at y = 3, clockwise seen from above like every drawn mesh.
    auto quad = std::make_shared<Mesh>();
    quad->positions = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    quad->indices = {0, 1, 2, 0, 2, 3};
    SceneObject* deck = Object("Deck", {8, 3, 0});
    deck->AddComponent<MeshCollider>()->SetMesh(quad);
    struct Case {
        const char* name;
        Vec3 from, to;
        const char* expected;  // nullptr: no hit
    };
    const Case cases[] = {
        {"terrain from above", {0, 5, 0}, {0, -5, 0}, "Land"},
        {"terrain from below", {0, 0.5f, 0}, {0, 5, 0}, nullptr},
        {"mesh from above", {8, 5, 0}, {8, 0, 0}, "Deck"},
        {"mesh from below", {8, 2, 0}, {8, 5, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool got = world.Linecast(c.from, c.to, hit, kDefaultMask, false);
        if (!c.expected) {
            EXPECT_FALSE(got) << (hit.object ? hit.object->Name() : "");
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.object->Name(), c.expected);
        EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    }
}

TEST_F(PhysicsTerrain, CastsOfAnyLengthStayWithinTheWorldAndReturnPromptly) {
    // A level-sized grid: a cast crossing it cell by cell to a point 1e8 away would never end.
    terrain->SetData(std::make_shared<TerrainData>(513, Vec3{600, 40, 600}));
    land->GetTransform().SetPosition({-300, 0, -300});
    struct Case {
        const char* name;
        Vec3 from, to;
        bool hits;
        float distance;  // to the hit
    };
    const Case cases[] = {
        {"chase view 1e8 behind", {0, 1, 0}, {0, 5, -1e8f}, false, 0},
        {"down from above", {10, 50, 10}, {10, -1e30f, 10}, true, 50},
        {"from far away onto the ground", {0, 1e30f, 0}, {0, -1, 0}, true, 1e30f},
        {"camera placed 1e8 away", {0, 1, 0}, {-1e8f, 1e8f, -1e8f}, false, 0},
        {"along the ground, 1e30 long", {-250, 5, 0}, {1e30f, 5, 0}, false, 0},
        {"far outside, pointing away", {1e20f, 5, 1e20f}, {3e20f, -5, 3e20f}, false, 0},
        {"into the ground from the side, far out", {-1e9f, -5, 1}, {1e9f, -5, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::chrono::steady_clock::now();
        RaycastHit hit;
        bool got = world.Linecast(c.from, c.to, hit);
        RaycastHit ray;
        Vec3 d = c.to - c.from;
        bool rayGot = world.Raycast(c.from, d, std::numeric_limits<float>::infinity(), ray);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        EXPECT_LT(ms, 200);
        EXPECT_EQ(got, c.hits);
        EXPECT_EQ(rayGot, c.hits);
        if (!got || !c.hits) continue;
        EXPECT_EQ(hit.object.Get(), land);
        EXPECT_NEAR(hit.point.y, 0, 1e-3f);
        EXPECT_NEAR(hit.distance, c.distance, c.distance * 1e-5f);
        EXPECT_NEAR(ray.distance, c.distance, c.distance * 1e-5f);
    }
}

// Wheels read the height map themselves and leave the rest to the broad phase: on a bumpy slope
// and with a block under one wheel, each wheel's contact is where a ray cast down its
// suspension meets the colliders.
TEST_F(PhysicsTerrain, WheelContactsLieWhereACastDownTheSuspensionHits) {
    HeightWindow all = terrain->Data().GetHeights(0, 0, 33, 33);
    for (int z = 0; z < 33; ++z) {
        for (int x = 0; x < 33; ++x)
            all.At(x, z) = 0.1f + 0.01f * static_cast<float>(x) + 0.02f * std::sin(1.3f * z);
    }
    terrain->Data().SetHeights(0, 0, all);
    struct Case {
        const char* name;
        bool block;  // a box under the front left wheel
    };
    for (Case c : {Case{"bumpy slope", false}, Case{"block under a wheel", true}}) {
        SCOPED_TRACE(c.name);
        SceneObject* block = nullptr;
        if (c.block) {
            block = Object("Block", {-0.8f, terrain->SampleHeight({-0.8f, 0, 1.3f}), 1.3f});
            block->AddComponent<BoxCollider>()->size = {0.8f, 0.3f, 0.8f};
        }
        TestVehicle v = Vehicle({0, terrain->SampleHeight({}) + 0.4f, 0}, Quat::Identity(), c.name);
        v.Brake(5000);
        Run(1.5f);
        const Vec3 down = -v.root->GetTransform().Up();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            WheelHit hit;
            ASSERT_TRUE(v.wheels[i]->GetGroundHit(hit));
            RaycastHit ray;
            Vec3 mount = v.wheels[i]->GetTransform().Position();
            ASSERT_TRUE(world.Raycast(mount, down, 2, ray));
            EXPECT_LT(Distance(hit.point, ray.point), 2e-3f);
            EXPECT_GT(Dot(hit.normal, ray.normal), 0.9999f);
            EXPECT_EQ(hit.collider.Get(), ray.collider.Get());
            EXPECT_EQ(&hit.collider->Object(), (c.block && i == 0) ? block : land);
        }
        engine.DestroyNow(v.root);
        if (block) engine.DestroyNow(block);
    }
}

TEST_F(PhysicsTerrain, WrittenHeightsMoveTheBodyOnThem) {
    struct Case {
        const char* name;
        float step;  // normalised change per frame, ten frames
    };
    for (Case c : {Case{"raised", 0.005f}, Case{"lowered", -0.005f}}) {
        SCOPED_TRACE(c.name);
        SetCentre(0.2f);  // 2 m
        SceneObject* box = BoxBody("Box", {0, 3, 0});
        Run(3.5f);
        ASSERT_NEAR(box->GetTransform().Position().y, 2.5f, 0.01f);
        ASSERT_TRUE(box->GetComponent<RigidBody>()->IsSleeping());
        for (int i = 1; i <= 10; ++i) {
            SetCentre(0.2f + c.step * i);
            engine.RunFrame(1 / 60.f);
        }
        Run(2.0f);
        EXPECT_NEAR(box->GetTransform().Position().y, 2.5f + c.step * 10 * 10, 0.01f);
        engine.DestroyNow(box);
    }
}

// ---- bad data -----------------------------------------------------------------------------------

TEST_F(PhysicsBodies, BadValuesAreLoggedAndClampedNeverFatal) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> spoil;
        const char* logged;
    };
    const Case cases[] = {
        {"negative radius", [](SceneObject& o) { o.AddComponent<SphereCollider>()->radius = -1; },
         "radius"},
        {"zero box",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>()->size = {0, 1, 1};
         },
         "size"},
        {"NaN capsule", [](SceneObject& o) { o.AddComponent<CapsuleCollider>()->height = NAN; },
         "height"},
        {"bad direction", [](SceneObject& o) { o.AddComponent<CapsuleCollider>()->direction = 7; },
         "direction"},
        {"negative mass", [](SceneObject& o) { o.GetComponent<RigidBody>()->mass = -5; }, "mass"},
        {"NaN velocity",
         [](SceneObject& o) {
             o.GetComponent<RigidBody>()->SetVelocity({NAN, 0, 0});
         },
         "velocity"},
        {"infinite force",
         [](SceneObject& o) {
             o.GetComponent<RigidBody>()->AddForce({0, INFINITY, 0});
         },
         "force"},
        {"mesh without mesh", [](SceneObject& o) { o.AddComponent<MeshCollider>()->convex = true; },
         "no mesh"},
        {"terrain collider without terrain",
         [](SceneObject& o) { o.AddComponent<TerrainCollider>(); }, "Terrain"},
        {"wheel with negative radius",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>();
             o.AddComponent<WheelCollider>()->radius = -0.3f;
         },
         "radius"},
    };
    Ground(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(LogLevel::Warning);
        SceneObject* o = Object(c.name, {0, 1, 0});
        o->AddComponent<RigidBody>();
        c.spoil(*o);
        Run(1.0f);
        EXPECT_TRUE(log.Contains(c.logged))
            << (log.lines.empty() ? "(nothing logged)" : log.lines[0].text);
        EXPECT_TRUE(IsFinite(o->GetTransform().Position()));
        EXPECT_TRUE(IsFinite(o->GetComponent<RigidBody>()->Velocity()));
        engine.DestroyNow(o);
    }
}

TEST_F(PhysicsBodies, ComponentsMadeBeforeTheWorldJoinIt) {
    SceneObject* o = BoxBody("Early", {0, 5, 0});
    Ground(0);
    {
        // A second world made now picks both up (the fixture's world lets go of them first).
        engine.SetPhysics(nullptr);
        world.~PhysicsWorld();
        new (&world) PhysicsWorld();
        engine.SetPhysics(&world);
    }
    Run(2.0f);
    EXPECT_NEAR(o->GetTransform().Position().y, 0.5f, 0.01f);
}

}  // namespace
}  // namespace furrow::test
