// Steady-state frames allocate nothing: every global allocation of this test program is counted
// while a window is open (tests/support/alloc_counter).
#include <gtest/gtest.h>

#include "core/reflection.h"
#include "core/script.h"
#include "core/time.h"
#include "tests/core/core_test_support.h"
#include "tests/support/alloc_counter.h"

namespace furrow {
namespace {

class Marker : public Component {};

// The every-frame work of a typical game script: move, read the clock, run a physics hook.
class Drifter : public Script {
public:
    void OnFrame() override { GetTransform().Translate({0, 0, Time::Delta()}); }
    void OnPhysicsStep() override { ++steps; }
    int steps = 0;
};

// Looks things up every frame, as game scripts do.
class Seeker : public Script {
public:
    void OnFrame() override {
        Engine& e = Engine::Current();
        found += e.FindWithTag("Player") != nullptr;
        found += e.Find("Drifter 999") != nullptr;
        found += e.FindByName("Drifter 500") != nullptr;
        found += e.FindObjectOfType<Marker>() != nullptr;
    }
    int found = 0;
};

Routine Blink(Ref<SceneObject> light) {
    for (;;) {
        co_await Seconds(0.1f);
        if (SceneObject* o = light.Get()) o->SetActive(!o->IsActiveSelf());
        co_await NextFrame();
        co_await EndOfFrame();
    }
}

TEST(Allocation, SteadyFramesOf1000ScriptedObjectsAllocateNothing) {
    static bool registered = [] {
        RegisterType<Marker>("AllocMarker");
        RegisterType<Drifter>("AllocDrifter");
        RegisterType<Seeker>("AllocSeeker");
        return true;
    }();
    (void)registered;
    test::ContentDir content;
    auto engine = test::MakeEngine(content);
    SceneObject* group = engine->CreateObject("Group");
    for (int i = 0; i < 1000; ++i) {
        SceneObject* o = engine->CreateObject("Drifter " + std::to_string(i),
                                              i % 2 ? &group->GetTransform() : nullptr);
        o->AddComponent<Drifter>();
    }
    SceneObject* player = engine->CreateObject("Player");
    player->SetTag("Player");
    player->AddComponent<Marker>();
    Seeker* seeker = player->AddComponent<Seeker>();
    // Two routines waiting in seconds, one of them switching a leaf object on and off.
    SceneObject* light = engine->CreateObject("Light", &player->GetTransform());
    seeker->StartRoutine(Blink(Ref<SceneObject>(light)));
    seeker->StartRoutine(Blink({}));

    for (int i = 0; i < 30; ++i) engine->RunFrame(1 / 60.f);
    long perRun = test::CountAllocations([&] {
        for (int i = 0; i < 120; ++i) engine->RunFrame(1 / 60.f);
    });

    EXPECT_EQ(perRun, 0) << "allocations in 120 steady frames";
    EXPECT_EQ(seeker->found, 150 * 4);
    EXPECT_EQ(engine->RoutineCount(), 2u);
    EXPECT_GT(engine->ActiveScene().FindPath("Drifter 0")->GetComponent<Drifter>()->steps, 0);
}

}  // namespace
}  // namespace furrow
