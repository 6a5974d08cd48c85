// Routines: when each wait resumes in scaled game time, and what ends a routine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/reflection.h"
#include "core/script.h"
#include "core/time.h"
#include "tests/core/core_test_support.h"

namespace furrow {
namespace {

using test::Note;
using test::Trace;

// A script that owns the routines under test and records its per-frame hooks when asked to.
class Host : public Script {
public:
    // Off by default, so the exact trace comparisons in most tests hold only routine notes and
    // OnDestroy, which is noted regardless.
    bool traceHooks = false;
    // Filled in by the test after StartRoutine returns, so that a running routine can find its own
    // handle.
    RoutineHandle self;
    void OnFrame() override {
        if (traceHooks) Note("OnFrame");
    }
    void OnAfterFrame() override {
        if (traceHooks) Note("OnAfterFrame");
    }
    void OnDestroy() override { Note("OnDestroy"); }
};

void RegisterHost() {
    // SetUp calls this before each test, but the static initializer runs the registration once per
    // process.
    static bool done = [] {
        RegisterType<Host>("RoutineHost");
        return true;
    }();
    (void)done;
}

struct RoutineFixture : ::testing::Test {
    void SetUp() override {
        RegisterHost();
        // The trace is shared between tests, so leftovers from an earlier one would break the
        // exact comparisons.
        Trace().clear();
        engine = test::MakeEngine(content);
        object = engine->CreateObject("Host");
        host = object->AddComponent<Host>();
    }
    test::ContentDir content;
    // Declared after content, so it is destroyed first, while the content directory it was made
    // with still exists.
    std::unique_ptr<Engine> engine;
    SceneObject* object = nullptr;
    Host* host = nullptr;
};

// Records the frame it resumed in.
Routine WaitOnce(RoutineWait wait, std::optional<int64_t>* resumedAt) {
    // resumedAt points at a local of the test, so the routine must finish or be stopped before
    // that local goes out of scope.
    co_await wait;
    *resumedAt = Time::FrameCount();
}

struct WaitCase {
    const char* name;
    float scale;
    float fps;
    RoutineWait wait;
    // Counted as the difference in FrameCount between the start and the resume.
    int framesUntilResume;  // -1: never (within the frames run)
};

TEST_F(RoutineFixture, WaitsResumeAfterTheirScaledTime) {
    // A frame adds scale / fps seconds of game time: 0.5 s at 60 fps takes 30 frames, half speed
    // takes 60, and 1 s at double speed and 30 fps takes 15. At 2 fps each 0.5 s frame is cut to
    // 1/3 s, so 1 s takes 3.
    const std::vector<WaitCase> cases = {
        {"half a second at 60 fps", 1, 60, Seconds(0.5f), 30},
        {"a wait shorter than a frame still waits for the next frame", 1, 60, Seconds(0.01f), 1},
        {"a zero wait waits for the next frame", 1, 60, Seconds(0), 1},
        {"a negative wait is a zero wait", 1, 60, Seconds(-3), 1},
        {"half speed doubles the frames", 0.5f, 60, Seconds(0.5f), 60},
        {"double speed at 30 fps", 2, 30, Seconds(1), 15},
        {"long frames count as a third of a second at most", 1, 2, Seconds(1), 3},
        {"time scale 0 never ends a positive wait", 0, 60, Seconds(0.5f), -1},
        {"time scale 0 still ends a zero wait next frame", 0, 60, Seconds(0), 1},
        {"time scale 0 still ends a frame wait", 0, 60, NextFrame(), 1},
        {"an end-of-frame wait asked for between frames resumes in the next frame", 0, 60,
         EndOfFrame(), 1},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Time::SetScale(c.scale);
        engine->RunFrame(1 / c.fps);  // the clock is somewhere past zero
        std::optional<int64_t> resumedAt;
        int64_t startedAt = Time::FrameCount();
        host->StartRoutine(WaitOnce(c.wait, &resumedAt));
        // The limit of 200 ends the cases that never resume and is well above the longest expected
        // wait of 60 frames.
        for (int i = 0; i < 200 && !resumedAt; ++i) engine->RunFrame(1 / c.fps);
        if (c.framesUntilResume < 0) {
            EXPECT_FALSE(resumedAt.has_value());
            // Without this the routine would outlive resumedAt, and a later case with a running
            // clock could make it write to a dead local.
            host->StopAllRoutines();
        } else {
            ASSERT_TRUE(resumedAt.has_value());
            EXPECT_EQ(*resumedAt - startedAt, c.framesUntilResume);
        }
        // The count is read after one more frame of zero length, so removal need not happen at the
        // very moment a routine finishes or is stopped.
        engine->RunFrame(0);
        EXPECT_EQ(engine->RoutineCount(), 0u);
    }
}

// The name is taken by value so that it lives in the coroutine frame; a reference to the caller's
// temporary would dangle after the first wait. The loop never ends by itself, so each test
// controls its end.
Routine Loop(std::string name) {
    for (int i = 0;; ++i) {
        Note(name + " " + std::to_string(i));
        co_await NextFrame();
    }
}

TEST_F(RoutineFixture, StartRunsToTheFirstWaitAndStopCancels) {
    RoutineHandle a = host->StartRoutine(Loop("a"));
    host->StartRoutine(Loop("b"));
    // Both first notes appear before a frame has run, so StartRoutine itself runs the body up to
    // its first wait.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a 0", "b 0"}));
    EXPECT_EQ(engine->RoutineCount(), 2u);
    engine->RunFrame(0.02f);
    host->StopRoutine(a);
    host->StopRoutine(a);  // a stale handle is harmless
    engine->RunFrame(0.02f);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a 0", "b 0", "a 1", "b 1", "b 2"}));
    EXPECT_EQ(engine->RoutineCount(), 1u);
}

TEST_F(RoutineFixture, DisablingOnlyTheScriptKeepsItsRoutinesRunning) {
    host->StartRoutine(Loop("r"));
    host->SetEnabled(false);
    engine->RunFrame(0.02f);
    engine->RunFrame(0.02f);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"r 0", "r 1", "r 2"}));
}

TEST_F(RoutineFixture, SwitchingTheObjectOffEndsItsRoutinesForGood) {
    SceneObject* child = engine->CreateObject("Child", &object->GetTransform());
    Host* childHost = child->AddComponent<Host>();
    host->StartRoutine(Loop("own"));
    childHost->StartRoutine(Loop("child"));
    engine->RunFrame(0.02f);
    object->SetActive(false);  // the child goes off with its parent
    // The count drops inside SetActive, without waiting for a frame. Switching back on must not
    // revive the routines, so no "own 2" or "child 2" follows.
    EXPECT_EQ(engine->RoutineCount(), 0u);
    engine->RunFrame(0.02f);
    object->SetActive(true);
    engine->RunFrame(0.02f);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"own 0", "child 0", "own 1", "child 1"}));
}

TEST_F(RoutineFixture, DestroyingTheObjectEndsItsRoutines) {
    SceneObject* other = engine->CreateObject("Other");
    Host* otherHost = other->AddComponent<Host>();
    host->StartRoutine(Loop("later"));
    otherHost->StartRoutine(Loop("now"));
    engine->Destroy(object);
    engine->DestroyNow(other);
    // DestroyNow has already ended "now", while Destroy leaves "later" alive until the coming
    // frame. The first OnDestroy in the trace belongs to other, the second to object.
    EXPECT_EQ(engine->RoutineCount(), 1u);
    engine->RunFrame(0.02f);  // "later" resumes once more: its object goes at step 10
    engine->RunFrame(0.02f);
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"later 0", "now 0", "OnDestroy", "later 1", "OnDestroy"}));
    EXPECT_EQ(engine->RoutineCount(), 0u);
}

Routine StopsItself(Host* host) {
    Note("before stop");
    // This wait lets StartRoutine return and the test store the handle in host->self before it is
    // used below.
    co_await NextFrame();
    // Stopping does not cut the body short: it runs on to the next co_await and is not resumed
    // from there, so "stopped" is still noted.
    host->StopRoutine(host->self);
    Note("stopped");
    co_await NextFrame();
    Note("resumed after stop");
}

TEST_F(RoutineFixture, StoppingARoutineFromInsideItselfIsSafe) {
    host->self = host->StartRoutine(StopsItself(host));
    for (int i = 0; i < 3; ++i) engine->RunFrame(0.02f);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"before stop", "stopped"}));
    EXPECT_EQ(engine->RoutineCount(), 0u);
}

// The Ref lets the body ask after the call whether the object still exists, which a raw pointer
// could not tell.
Routine DestroysOwnObject(Ref<SceneObject> object, bool now) {
    co_await NextFrame();
    Note("destroying");
    if (now)
        Engine::Current().DestroyNow(object.Get());
    else
        Engine::Current().Destroy(object.Get());
    Note(object ? "still there" : "gone");
    co_await NextFrame();
    Note("resumed after destroy");
}

TEST_F(RoutineFixture, ARoutineMayDestroyItsOwnObject) {
    for (bool now : {false, true}) {
        SCOPED_TRACE(now ? "DestroyNow" : "Destroy");
        Trace().clear();
        SceneObject* o = engine->CreateObject("Doomed");
        Host* h = o->AddComponent<Host>();
        Ref<Host> ref(h);
        h->StartRoutine(DestroysOwnObject(Ref<SceneObject>(o), now));
        for (int i = 0; i < 3; ++i) engine->RunFrame(0.02f);
        // DestroyNow runs OnDestroy inside the call, before the routine's next note. Destroy lets
        // the routine reach its next wait first, so "still there" comes before OnDestroy.
        if (now)
            EXPECT_EQ(Trace(), (std::vector<std::string>{"destroying", "OnDestroy", "gone"}));
        else
            EXPECT_EQ(Trace(),
                      (std::vector<std::string>{"destroying", "still there", "OnDestroy"}));
        EXPECT_FALSE(ref.IsValid());
        EXPECT_EQ(engine->RoutineCount(), 0u);
    }
}

// Each resume notes its frame; EndOfFrame asked before step 9 resumes this frame after
// OnAfterFrame, asked at step 9 resumes at step 9 of the next frame.
Routine EndOfFrameChain() {
    co_await NextFrame();  // step 6
    Note("step 6 of frame " + std::to_string(Time::FrameCount()));
    co_await EndOfFrame();
    Note("end of frame " + std::to_string(Time::FrameCount()));
    co_await EndOfFrame();
    Note("end of frame " + std::to_string(Time::FrameCount()));
}

// Notes OnAfterFrame regardless of traceHooks, but its inherited OnFrame stays silent because its
// own flag is never set.
class EndOfFrameAsker : public Host {
public:
    void OnAfterFrame() override {
        Note("OnAfterFrame");
        // The routine is started in frame 1 alone and reaches its EndOfFrame wait within this
        // call, early enough to resume in the same frame.
        if (Time::FrameCount() == 1) StartRoutine(AskedInAfterFrame());
    }
    static Routine AskedInAfterFrame() {
        co_await EndOfFrame();
        Note("asked in OnAfterFrame, resumed in frame " + std::to_string(Time::FrameCount()));
    }
};

TEST_F(RoutineFixture, EndOfFrameResumesAfterOnAfterFrame) {
    static bool registered = [] {
        RegisterType<EndOfFrameAsker, Host>("EndOfFrameAsker");
        return true;
    }();
    (void)registered;
    // This is a second script on the same object, which is why the trace has two OnAfterFrame
    // entries per frame but one OnFrame.
    object->AddComponent<EndOfFrameAsker>();
    host->traceHooks = true;
    host->StartRoutine(EndOfFrameChain());
    for (int i = 0; i < 3; ++i) {
        Note("frame " + std::to_string(i + 1));
        engine->RunFrame(0.02f);
    }
    // The chain's second end-of-frame wait begins while frame 1 is ending, so it resumes at the
    // end of frame 2. By frame 3 both routines are done and only the hooks remain.
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"frame 1", "OnFrame", "step 6 of frame 1", "OnAfterFrame",
                                        "OnAfterFrame", "end of frame 1",
                                        "asked in OnAfterFrame, resumed in frame 1", "frame 2",
                                        "OnFrame", "OnAfterFrame", "OnAfterFrame", "end of frame 2",
                                        "frame 3", "OnFrame", "OnAfterFrame", "OnAfterFrame"}));
}

}  // namespace
}  // namespace furrow
