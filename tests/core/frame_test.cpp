// The order of one frame: every hook, routine resume, destroy and scene change, recorded as a
// trace and compared with the order the frame promises (core/engine.h), case by case.
#include <gtest/gtest.h>

#include <functional>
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

// Action's callback takes a Probe, and Probe in turn reads the actions, so the name is needed
// ahead of both.
class Probe;
// Runs when the script labelled `label` reaches `hook` in frame `frame` (0: before the first
// frame).
struct Action {
    std::string label;
    std::string hook;
    int64_t frame;
    std::function<void(Probe&)> run;
};
// One list shared by all probes of the program. A test fills it before its frames and empties it
// afterwards, or its actions would fire in the next test.
std::vector<Action>& Actions() {
    static std::vector<Action> actions;
    return actions;
}

// Writes every hook it receives into the trace, then runs the actions meant for that moment.
class Probe : public Script {
public:
    // Set from the scene's JSON through the registered field, or directly by a test that adds the
    // component itself.
    std::string label;

    void OnCreate() override { Hook("OnCreate"); }
    void OnEnable() override { Hook("OnEnable"); }
    void OnDisable() override { Hook("OnDisable"); }
    void OnStart() override { Hook("OnStart"); }
    void OnFrame() override { Hook("OnFrame"); }
    void OnAfterFrame() override { Hook("OnAfterFrame"); }
    void OnPhysicsStep() override { Hook("OnPhysicsStep"); }
    void OnDestroy() override { Hook("OnDestroy"); }

private:
    // The line is written before the actions run, so whatever an action sets off appears after the
    // hook that caused it: S.OnEnable, then the S.OnDisable from switching itself off.
    void Hook(const std::string& hook) {
        Note(label + "." + hook);
        int64_t frame = Engine::Current().TimeData().frameCount;
        // The due actions are copied out first. Running one can enter Hook again for another
        // probe, or change the list, without disturbing the loop over it.
        std::vector<std::function<void(Probe&)>> due;
        for (auto& a : Actions()) {
            if (a.label == label && a.hook == hook && a.frame == frame) due.push_back(a.run);
        }
        for (auto& run : due) run(*this);
    }
};

void RegisterProbe() {
    // The static's initialiser runs once per program, so several tests can call this and the type
    // is still registered a single time. The scenes' JSON refers to it as FrameProbe.
    static bool done = [] {
        RegisterType<Probe>("FrameProbe").Field("label", &Probe::label);
        return true;
    }();
    (void)done;
}

const char* WaitName(WaitKind kind) {
    switch (kind) {
        case WaitKind::NextFrame:
            return "NextFrame";
        case WaitKind::Seconds:
            return "Seconds";
        case WaitKind::EndOfFrame:
            return "EndOfFrame";
        // Any other kind shows up as a question mark in the trace and so fails the comparison.
        default:
            return "?";
    }
}

// The arguments are taken by value because the routine outlives the call that starts it;
// references to the caller's temporaries would dangle after the first wait. One NextFrame wait
// gives "r runs", "r after NextFrame", "r ends".
Routine Traced(std::string name, std::vector<RoutineWait> waits) {
    Note(name + " runs");
    for (RoutineWait wait : waits) {
        co_await wait;
        Note(name + " after " + WaitName(wait.kind));
    }
    // A trace without this line means the routine was still waiting when the case ended, or was
    // ended from outside.
    Note(name + " ends");
}

SceneObject& Named(const std::string& name) {
    // The true includes inactive objects, which the actions need in order to switch on objects
    // such as E, G and H.
    SceneObject* o = Engine::Current().FindByName(name, true);
    EXPECT_NE(o, nullptr) << name;
    return *o;
}

// The label serves as both the object's name and the probe's label, so Named and the trace agree
// on it. It goes into the JSON unescaped and must be free of quotes and backslashes.
Template SpawnedTemplate(const std::string& label) {
    return Template{
        "Spawned", "templates/Spawned.json",
        Json::parse(R"({"name": ")" + label +
                    R"(", "components": [{"type": "FrameProbe", "fields": {"label": ")" + label +
                    R"("}}]})")};
}

// A scene of root objects: "A" is a probe labelled A, "-E" an inactive one, "~F" a disabled script.
std::string SceneOf(const std::string& name, const std::vector<std::string>& objects) {
    std::string list;
    for (const std::string& spec : objects) {
        std::string label = spec;
        // The mark is cut off before the label is used: "-E" becomes an object E with active
        // false, "~F" an active object F whose script has enabled false.
        bool inactive = label[0] == '-', disabled = label[0] == '~';
        if (inactive || disabled) label = label.substr(1);
        // The comma goes in front of an entry, and only when the list already holds one, so a
        // single object leaves no stray comma in the JSON.
        list += std::string(list.empty() ? "" : ", ") + R"({"name": ")" + label +
                R"(", "active": )" + (inactive ? "false" : "true") +
                R"(, "components": [{"type": "FrameProbe", "enabled": )" +
                (disabled ? "false" : "true") + R"(, "fields": {"label": ")" + label + R"("}}]})";
    }
    return R"({"name": ")" + name + R"(", "objects": [)" + list + "]}";
}

struct FrameCase {
    const char* name;
    std::vector<std::string> objects;  // of the scene "First"
    // Set as the time scale before the scene loads, so it already holds in the first frame.
    float scale;
    // The frame time handed to RunFrame, before scaling.
    float dt;
    int frames;
    std::vector<Action> actions;
    // Besides the hooks and routine lines it holds "#n" where frame n begins and "scene X" where a
    // scene becomes active.
    std::vector<std::string> expected;
};

// Joined into one text, two traces that differ are printed by the test library as a line by line
// difference.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (auto& l : lines) text += l + "\n";
    return text;
}

TEST(Frame, HooksRoutinesDestroysAndSceneChangesRunInFrameOrder) {
    RegisterProbe();
    // The expected traces rest on physics steps of 0.02 seconds of scaled time: a frame of 0.04
    // has two, one of 0.02 has one, and at time scale 0 there are none. Within a pass the scripts
    // follow the order of the scene's list, with spawned ones last.
    const std::vector<FrameCase> cases = {
        {"two physics steps a frame at time scale 1",
         {"A", "B"},
         1,
         0.04f,
         2,
         {},
         {"scene First",
          "A.OnCreate",
          "A.OnEnable",
          "B.OnCreate",
          "B.OnEnable",
          "#1",
          "A.OnStart",
          "B.OnStart",
          "A.OnPhysicsStep",
          "B.OnPhysicsStep",
          "A.OnPhysicsStep",
          "B.OnPhysicsStep",
          "A.OnFrame",
          "B.OnFrame",
          "A.OnAfterFrame",
          "B.OnAfterFrame",
          "#2",
          "A.OnPhysicsStep",
          "B.OnPhysicsStep",
          "A.OnPhysicsStep",
          "B.OnPhysicsStep",
          "A.OnFrame",
          "B.OnFrame",
          "A.OnAfterFrame",
          "B.OnAfterFrame"}},

        {"time scale 0: no physics step, no seconds wait, frame waits still resume",
         {"A"},
         0,
         0.04f,
         3,
         {{"A", "OnStart", 1,
           [](Probe& p) {
               // The first wait ends in frame 2, after OnFrame. The second needs 0.01 seconds of
               // game time, which stands still at scale 0 however long the frames are, so the
               // trace has no "r ends".
               p.StartRoutine(Traced("r", {NextFrame(), Seconds(0.01f)}));
           }}},
         {"scene First", "A.OnCreate", "A.OnEnable", "#1", "A.OnStart", "r runs", "A.OnFrame",
          "A.OnAfterFrame", "#2", "A.OnFrame", "r after NextFrame", "A.OnAfterFrame", "#3",
          "A.OnFrame", "A.OnAfterFrame"}},

        {"an object switched off or destroyed earlier in the pass gets no later hook",
         {"A", "B", "C"},
         1,
         0.02f,
         2,
         {{"A", "OnFrame", 1, [](Probe&) { Named("B").SetActive(false); }},
          {"A", "OnAfterFrame", 1, [](Probe&) { Engine::Current().DestroyNow(&Named("C")); }}},
         {"scene First",
          "A.OnCreate",
          "A.OnEnable",
          "B.OnCreate",
          "B.OnEnable",
          "C.OnCreate",
          "C.OnEnable",
          "#1",
          "A.OnStart",
          "B.OnStart",
          "C.OnStart",
          "A.OnPhysicsStep",
          "B.OnPhysicsStep",
          "C.OnPhysicsStep",
          "A.OnFrame",
          "B.OnDisable",
          "C.OnFrame",
          "A.OnAfterFrame",
          "C.OnDisable",
          "C.OnDestroy",
          "#2",
          "A.OnPhysicsStep",
          "A.OnFrame",
          "A.OnAfterFrame"}},

        {"a script created in OnFrame starts at step 3 of the next frame",
         {"A", "B"},
         1,
         0.02f,
         2,
         {{"A", "OnFrame", 1, [](Probe&) { Engine::Current().Instantiate(SpawnedTemplate("D")); }}},
         {"scene First",
          "A.OnCreate",
          "A.OnEnable",
          "B.OnCreate",
          "B.OnEnable",
          "#1",
          "A.OnStart",
          "B.OnStart",
          "A.OnPhysicsStep",
          "B.OnPhysicsStep",
          "A.OnFrame",
          "D.OnCreate",
          "D.OnEnable",
          "B.OnFrame",
          "A.OnAfterFrame",
          "B.OnAfterFrame",
          "#2",
          "D.OnStart",
          "A.OnPhysicsStep",
          "B.OnPhysicsStep",
          "D.OnPhysicsStep",
          "A.OnFrame",
          "B.OnFrame",
          "D.OnFrame",
          "A.OnAfterFrame",
          "B.OnAfterFrame",
          "D.OnAfterFrame"}},

        {"activated or enabled earlier in the frame: OnStart just before its first OnFrame",
         {"A", "-E", "~F"},
         0,
         0.02f,
         2,
         {{"A", "OnFrame", 1,
           [](Probe&) {
               // E stands after A in the list, so the running OnFrame pass still reaches it in
               // this frame. Its object was inactive at load, so OnCreate comes only now, followed
               // by OnEnable.
               Named("E").SetActive(true);
               // F had its OnCreate at load, because its object was active and just the script was
               // off. Enabling it therefore adds OnEnable alone, and OnStart waits until the pass
               // gets to it.
               Named("F").GetComponent<Probe>()->SetEnabled(true);
           }}},
         {"scene First",
          "A.OnCreate",
          "A.OnEnable",
          "F.OnCreate",
          "#1",
          "A.OnStart",
          "A.OnFrame",
          "E.OnCreate",
          "E.OnEnable",
          "F.OnEnable",
          "E.OnStart",
          "E.OnFrame",
          "F.OnStart",
          "F.OnFrame",
          "A.OnAfterFrame",
          "E.OnAfterFrame",
          "F.OnAfterFrame",
          "#2",
          "A.OnFrame",
          "E.OnFrame",
          "F.OnFrame",
          "A.OnAfterFrame",
          "E.OnAfterFrame",
          "F.OnAfterFrame"}},

        {"a script that disables itself in OnEnable never starts",
         {"A", "S"},
         1,
         0.02f,
         1,
         {{"S", "OnEnable", 0, [](Probe& p) { p.SetEnabled(false); }}},
         {"scene First", "A.OnCreate", "A.OnEnable", "S.OnCreate", "S.OnEnable", "S.OnDisable",
          "#1", "A.OnStart", "A.OnPhysicsStep", "A.OnFrame", "A.OnAfterFrame"}},

        {"OnCreate waits for activation; OnDestroy only for a script that was created",
         {"A", "-G", "-H"},
         0,
         0.02f,
         2,
         {{"A", "OnFrame", 1,
           [](Probe&) {
               // G was never active, so it goes without a single line in the trace. H, activated
               // on the next line, has been created and gets both OnDisable and OnDestroy when
               // frame 2 destroys it.
               Engine::Current().Destroy(&Named("G"));
               Named("H").SetActive(true);
           }},
          {"A", "OnFrame", 2, [](Probe&) { Engine::Current().Destroy(&Named("H")); }}},
         {"scene First", "A.OnCreate", "A.OnEnable", "#1", "A.OnStart", "A.OnFrame", "H.OnCreate",
          "H.OnEnable", "H.OnStart", "H.OnFrame", "A.OnAfterFrame", "H.OnAfterFrame", "#2",
          "A.OnFrame", "H.OnFrame", "A.OnAfterFrame", "H.OnAfterFrame", "H.OnDisable",
          "H.OnDestroy"}},

        {"destroys at step 10 after end-of-frame routines; a delayed one after its game time",
         {"A", "B", "C"},
         1,
         0.02f,
         3,
         {{"A", "OnFrame", 1,
           [](Probe& p) {
               // B still receives OnFrame and OnAfterFrame in this frame; it is only marked here
               // and taken down at the end.
               Engine::Current().Destroy(&Named("B"));
               // Frame 2 brings 0.02 seconds since the call, too few for 0.03; frame 3 makes it
               // 0.04, so C goes at the end of that frame.
               Engine::Current().Destroy(&Named("C"), 0.03f);
               // The routine resumes while B still exists: its last two lines come before
               // B.OnDisable.
               p.StartRoutine(Traced("r", {EndOfFrame()}));
           }}},
         {"scene First",
          "A.OnCreate",
          "A.OnEnable",
          "B.OnCreate",
          "B.OnEnable",
          "C.OnCreate",
          "C.OnEnable",
          "#1",
          "A.OnStart",
          "B.OnStart",
          "C.OnStart",
          "A.OnPhysicsStep",
          "B.OnPhysicsStep",
          "C.OnPhysicsStep",
          "A.OnFrame",
          "r runs",
          "B.OnFrame",
          "C.OnFrame",
          "A.OnAfterFrame",
          "B.OnAfterFrame",
          "C.OnAfterFrame",
          "r after EndOfFrame",
          "r ends",
          "B.OnDisable",
          "B.OnDestroy",
          "#2",
          "A.OnPhysicsStep",
          "C.OnPhysicsStep",
          "A.OnFrame",
          "C.OnFrame",
          "A.OnAfterFrame",
          "C.OnAfterFrame",
          "#3",
          "A.OnPhysicsStep",
          "C.OnPhysicsStep",
          "A.OnFrame",
          "C.OnFrame",
          "A.OnAfterFrame",
          "C.OnAfterFrame",
          "C.OnDisable",
          "C.OnDestroy"}},

        {"at time scale 0 a delayed destroy never comes, an end-of-frame one does",
         {"A", "B", "C"},
         0,
         0.02f,
         2,
         {{"A", "OnFrame", 1,
           [](Probe&) {
               Engine::Current().Destroy(&Named("B"));
               // The delay is counted in game time, which does not move at scale 0, so C keeps
               // getting its hooks in frame 2. B's destroy has no delay and goes through at the
               // end of frame 1.
               Engine::Current().Destroy(&Named("C"), 0.03f);
           }}},
         {"scene First",    "A.OnCreate",  "A.OnEnable",     "B.OnCreate",
          "B.OnEnable",     "C.OnCreate",  "C.OnEnable",     "#1",
          "A.OnStart",      "B.OnStart",   "C.OnStart",      "A.OnFrame",
          "B.OnFrame",      "C.OnFrame",   "A.OnAfterFrame", "B.OnAfterFrame",
          "C.OnAfterFrame", "B.OnDisable", "B.OnDestroy",    "#2",
          "A.OnFrame",      "C.OnFrame",   "A.OnAfterFrame", "C.OnAfterFrame"}},

        {"a scene load replaces the scene after the destroys; its routines end",
         {"A", "B"},
         1,
         0.02f,
         2,
         {{"A", "OnFrame", 1,
           [](Probe& p) {
               // The load is only requested here. The rest of frame 1 runs in the old scene, and
               // B, although destroyed by a later call, is gone before A is taken down with the
               // scene.
               Engine::Current().LoadScene("Second");
               Engine::Current().Destroy(&Named("B"));
               // The scene that started this routine is gone by frame 2, so "r after NextFrame"
               // must not appear.
               p.StartRoutine(Traced("r", {NextFrame()}));
           }}},
         {"scene First", "A.OnCreate",    "A.OnEnable",  "B.OnCreate",      "B.OnEnable",
          "#1",          "A.OnStart",     "B.OnStart",   "A.OnPhysicsStep", "B.OnPhysicsStep",
          "A.OnFrame",   "r runs",        "B.OnFrame",   "A.OnAfterFrame",  "B.OnAfterFrame",
          "B.OnDisable", "B.OnDestroy",   "A.OnDisable", "A.OnDestroy",     "scene Second",
          "X.OnCreate",  "X.OnEnable",    "#2",          "X.OnStart",       "X.OnPhysicsStep",
          "X.OnFrame",   "X.OnAfterFrame"}},
    };

    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and engine, so frame counts start again and no object is
        // carried over.
        test::ContentDir content;
        content.Scene("First", "first.json", SceneOf("First", c.objects));
        content.Scene("Second", "second.json", SceneOf("Second", {"X"}));
        auto engine = test::MakeEngine(content);
        Engine* e = engine.get();
        // The trace is shared by the whole program and may still hold lines from the previous
        // engine's teardown, which ran after its comparison.
        Trace().clear();
        Actions() = c.actions;
        // Both hooks have to be in place before the scene loads. The frame-begin hook runs before
        // the count goes up, hence the + 1: the first frame reads 0 and is written as "#1".
        e->AddFrameBeginHook(
            [e](float) { Note("#" + std::to_string(e->TimeData().frameCount + 1)); });
        e->AddSceneActivatedHook([](const std::string& name) { Note("scene " + name); });
        Time::SetScale(c.scale);
        ASSERT_TRUE(e->LoadSceneNow("First"));
        for (int i = 0; i < c.frames; ++i) e->RunFrame(c.dt);
        EXPECT_EQ(Lines(Trace()), Lines(c.expected));
        // Cleared before the engine goes at the end of the loop body, so the hooks of its teardown
        // find no action to run.
        Actions().clear();
    }
}

// Destroying an object may let another go to the top level (a vehicle letting its camera go):
// that one is taken down too, with its hooks, whether the engine ends or the scene changes.
class Releaser : public Script {
public:
    Ref<SceneObject> kept;
    void OnDestroy() override {
        // This turns the object into a new root while the roots are being taken down, the moment
        // the test is about.
        if (SceneObject* k = kept.Get()) k->GetTransform().SetParent(nullptr);
    }
};

TEST(Frame, ObjectsLetGoWhileTheirSceneEndsAreTakenDownToo) {
    RegisterProbe();
    test::ContentDir content;
    content.Scene("First", "first.json", SceneOf("First", {"A"}));
    content.Scene("Second", "second.json", SceneOf("Second", {"X"}));
    for (bool sceneChange : {false, true}) {
        SCOPED_TRACE(sceneChange ? "scene change" : "engine ends");
        auto engine = test::MakeEngine(content);
        ASSERT_TRUE(engine->LoadSceneNow("First"));
        // Kept hangs under Holder, not under Releaser, so releasing it takes it out of a tree that
        // is not the releaser's own.
        SceneObject* releaser = engine->CreateObject("Releaser");
        SceneObject* holder = engine->CreateObject("Holder");
        SceneObject* kept = engine->CreateObject("Kept", &holder->GetTransform());
        kept->AddComponent<Probe>()->label = "K";
        releaser->AddComponent<Releaser>()->kept = Ref<SceneObject>(kept);
        engine->RunFrame(0.02f);
        // From here on only the teardown is recorded, without the hooks of creation and of the one
        // frame.
        Trace().clear();
        if (sceneChange) {
            ASSERT_TRUE(engine->LoadSceneNow("Second"));
        } else {
            // Destroying the engine runs the hooks as well; the trace is static and can still be
            // read afterwards.
            engine.reset();
        }
        std::vector<std::string> k;
        // Only K's lines are kept, since A, and X after a scene change, write theirs too. The
        // exact comparison rejects a missing hook as well as one that runs twice.
        for (const std::string& line : Trace()) {
            if (line.rfind("K.", 0) == 0) k.push_back(line);
        }
        EXPECT_EQ(Lines(k), Lines({"K.OnDisable", "K.OnDestroy"}));
    }
}

// A non-blocking load builds one root a frame, reports its progress, and swaps at the end of the
// frame that built the last root; until then the old scene plays on.
TEST(Frame, AsyncLoadBuildsOneRootPerFrame) {
    RegisterProbe();
    test::ContentDir content;
    content.Scene("First", "first.json", SceneOf("First", {"A"}));
    content.Scene("Second", "second.json", SceneOf("Second", {"X", "Y", "Z"}));
    auto engine = test::MakeEngine(content);
    ASSERT_TRUE(engine->LoadSceneNow("First"));
    Trace().clear();
    engine->RunFrame(0.02f);

    const AsyncLoad* load = engine->LoadSceneAsync("Second");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Progress(), 0.0f);
    std::vector<float> progress;
    // Second has three roots: these two frames build X and Y, and the third frame below builds Z
    // and swaps. Until then the load is not done and First stays active.
    for (int i = 0; i < 2; ++i) {
        engine->RunFrame(0.02f);
        progress.push_back(load->Progress());
        EXPECT_FALSE(load->IsDone());
        EXPECT_EQ(engine->ActiveSceneName(), "First");
    }
    // Cleared so that the comparison below covers the swapping frame alone.
    Trace().clear();
    engine->RunFrame(0.02f);
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(engine->ActiveSceneName(), "Second");
    // A loading bar moves with every root built and is full only once the scene is swapped.
    EXPECT_GT(progress[0], 0.0f);
    EXPECT_GT(progress[1], progress[0]);
    EXPECT_LT(progress[1], 1.0f);
    // A plays its whole last frame before it is taken down. X and Y were built in earlier frames,
    // yet their OnCreate and OnEnable come only now, after the old scene has ended.
    EXPECT_EQ(Lines(Trace()), Lines({"A.OnPhysicsStep", "A.OnFrame", "A.OnAfterFrame",
                                     "A.OnDisable", "A.OnDestroy", "X.OnCreate", "X.OnEnable",
                                     "Y.OnCreate", "Y.OnEnable", "Z.OnCreate", "Z.OnEnable"}));
    // A scene name the content does not have gives null instead of a load that never finishes.
    EXPECT_EQ(engine->LoadSceneAsync("Nowhere"), nullptr);
}

// A load given up for a newer one, or for a plain scene change, still answers its holder (done)
// through the next frame; the newer one goes on and arrives.
TEST(Frame, AGivenUpAsyncLoadStaysReadableThroughTheNextFrame) {
    RegisterProbe();
    test::ContentDir content;
    content.Scene("First", "first.json", SceneOf("First", {"A"}));
    // Two roots matter here: after the single frame below, the load is half built and not yet
    // swapped in when it is given up.
    content.Scene("Second", "second.json", SceneOf("Second", {"X", "Y"}));
    content.Scene("Third", "third.json", SceneOf("Third", {"T"}));
    for (bool plainChange : {false, true}) {
        SCOPED_TRACE(plainChange ? "given up for a plain scene change"
                                 : "given up for a newer load");
        auto engine = test::MakeEngine(content);
        ASSERT_TRUE(engine->LoadSceneNow("First"));
        const AsyncLoad* first = engine->LoadSceneAsync("Second");
        ASSERT_NE(first, nullptr);
        engine->RunFrame(0.02f);
        // Stays null in the plain case, where LoadScene hands back no load to follow.
        const AsyncLoad* second = nullptr;
        if (plainChange) {
            ASSERT_TRUE(engine->LoadScene("Third"));
        } else {
            second = engine->LoadSceneAsync("Third");
            ASSERT_NE(second, nullptr);
        }
        engine->RunFrame(0.02f);
        // Read under the address sanitizer: a freed load would be caught here.
        EXPECT_TRUE(first->IsDone());
        // The given-up load must still answer with its own scene, not with the one that took its
        // place.
        EXPECT_EQ(first->SceneName(), "Second");
        // Third has one root, so few frames are needed; the bound turns a load that never arrives
        // into a failed check below instead of an endless loop.
        for (int i = 0; i < 3 && engine->ActiveSceneName() != "Third"; ++i) engine->RunFrame(0.02f);
        EXPECT_EQ(engine->ActiveSceneName(), "Third");
        if (second) {
            EXPECT_TRUE(second->IsDone());
        }
    }
}

// Scripts that override a few hooks each: the passes call only those, and a script that is not
// started yet still starts where the frame order says, whichever hooks it has.
class Labelled : public Script {
public:
    std::string label;

protected:
    // This member hides the free function of the same name inside the class, so the call has to be
    // qualified.
    void Note(const char* hook) const { test::Note(label + "." + hook); }
};
class StartOnly : public Labelled {
public:
    void OnStart() override { Note("OnStart"); }
};
class AfterFrameOnly : public Labelled {
public:
    void OnAfterFrame() override { Note("OnAfterFrame"); }
};
class PhysicsOnly : public Labelled {
public:
    void OnPhysicsStep() override { Note("OnPhysicsStep"); }
};
// OnFrame is private here, so code outside the class cannot name it, though the engine can still
// call it through the base class.
class HiddenFrame : public Labelled {
    void OnFrame() override { Note("OnFrame"); }
};
// Declares nothing itself; the override comes from its base and is just as inaccessible.
class InheritedFrame : public HiddenFrame {};
// With two functions of this name, taking its address without a cast is ambiguous, another way for
// the override to be impossible to name.
class OverloadedAfterFrame : public Labelled {
public:
    void OnAfterFrame() override {}
    void OnAfterFrame(int) {}
};
// OnEnable is not called by a frame pass, so the mask checked below stays 0.
class EnableOnly : public Labelled {
public:
    void OnEnable() override {}
};

// Probe overrides every hook the frame passes call, so its mask must be complete; a narrower one
// would drop lines from the traces above.
static_assert(ScriptHooksOf<Probe>() == kFramePassHooks);
static_assert(ScriptHooksOf<StartOnly>() == kHookStart);
static_assert(ScriptHooksOf<AfterFrameOnly>() == kHookAfterFrame);
static_assert(ScriptHooksOf<PhysicsOnly>() == kHookPhysicsStep);
// An override the registration cannot name counts as used, wherever it was declared.
static_assert(ScriptHooksOf<HiddenFrame>() == kHookFrame);
static_assert(ScriptHooksOf<InheritedFrame>() == kHookFrame);
static_assert(ScriptHooksOf<OverloadedAfterFrame>() == kHookAfterFrame);
static_assert(ScriptHooksOf<EnableOnly>() == 0);

TEST(Frame, PassesCallOnlyTheHooksAScriptOverrides) {
    RegisterProbe();
    static bool registered = [] {
        RegisterType<StartOnly>("HookStartOnly").Field("label", &Labelled::label);
        RegisterType<AfterFrameOnly>("HookAfterFrameOnly").Field("label", &Labelled::label);
        RegisterType<PhysicsOnly>("HookPhysicsOnly").Field("label", &Labelled::label);
        RegisterType<InheritedFrame>("HookInheritedFrame").Field("label", &Labelled::label);
        return true;
    }();
    (void)registered;
    test::ContentDir content;
    // Makes one root object as JSON, with the name used as the label too, so the trace shows which
    // object a line belongs to.
    auto object = [](const char* name, const char* type, bool active) {
        return std::string(R"({"name": ")") + name + R"(", "active": )" +
               (active ? "true" : "false") + R"(, "components": [{"type": ")" + type +
               R"(", "fields": {"label": ")" + name + R"("}}]})";
    };
    // The order A, S, L, P, F is the order inside a pass. S and L stand after A, so they are still
    // ahead when A's OnFrame switches them on.
    content.Scene("Hooks", "hooks.json",
                  R"({"name": "Hooks", "objects": [)" + object("A", "FrameProbe", true) + ", " +
                      object("S", "HookStartOnly", false) + ", " +
                      object("L", "HookAfterFrameOnly", false) + ", " +
                      object("P", "HookPhysicsOnly", true) + ", " +
                      object("F", "HookInheritedFrame", true) + "]}");
    auto engine = test::MakeEngine(content);
    Engine* e = engine.get();
    Trace().clear();
    // S has OnStart and no OnFrame, yet must start at its place in the OnFrame pass, between
    // A.OnFrame and F.OnFrame. L overrides neither, so its first line is OnAfterFrame.
    Actions() = {{"A", "OnFrame", 1, [](Probe&) {
                      Named("S").SetActive(true);
                      Named("L").SetActive(true);
                  }}};
    e->AddFrameBeginHook([e](float) { Note("#" + std::to_string(e->TimeData().frameCount + 1)); });
    Time::SetScale(1);
    ASSERT_TRUE(e->LoadSceneNow("Hooks"));
    // The second frame shows the steady state: S has nothing left to run and leaves no line, while
    // the others are called for their own hooks only.
    for (int i = 0; i < 2; ++i) e->RunFrame(0.02f);
    // S and L, switched on in A's OnFrame, start in that same pass; L's first OnAfterFrame follows.
    EXPECT_EQ(Lines(Trace()),
              Lines({"A.OnCreate", "A.OnEnable", "#1", "A.OnStart", "A.OnPhysicsStep",
                     "P.OnPhysicsStep", "A.OnFrame", "S.OnStart", "F.OnFrame", "A.OnAfterFrame",
                     "L.OnAfterFrame", "#2", "A.OnPhysicsStep", "P.OnPhysicsStep", "A.OnFrame",
                     "F.OnFrame", "A.OnAfterFrame", "L.OnAfterFrame"}));
    Actions().clear();
}

}  // namespace
}  // namespace furrow
