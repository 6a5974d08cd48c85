// Scene and template files: every fault reported with file, object path, component, field and
// what was expected (and the rest still loaded), plus references, templates and placement.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/reflection.h"
#include "core/scene_file.h"
#include "core/script.h"
#include "core/ui.h"
#include "tests/core/core_test_support.h"

namespace furrow {
namespace {

// Writes small scenes and templates as JSON text into a content folder, loads them through a real
// engine and compares the logged errors and the resulting objects with what is expected.
// FieldHolder is the component under load: its registered field names are the keys the JSON uses,
// and its defaults show whether a refused value left the field alone. The table tests pass
// FaultCase rows to RunFaultCases, which gives each row its own folder and engine. The later tests
// build their content by hand to check references, template overrides and placement. Any test that
// loads a FieldHolder has to call RegisterHolder before the load.
enum class HolderMode { Slow, Fast };
FURROW_ENUM(HolderMode, "Slow", "Fast")

// One field of every kind scene data can set, each with a default a test can recognise.
class FieldHolder : public Component {
public:
    // The plain values here all differ from their type's zero (true, 7, 1.5, Fast and so on), so a
    // field that was cleared instead of left alone fails ExpectDefaults.
    bool flag = true;
    int32_t count = 7;
    float speed = 1.5f;
    std::string title = "default";
    Vec3 offset{1, 2, 3};
    HolderMode mode = HolderMode::Fast;
    // Both references start empty and are given in JSON as text: an object path such as "A/B"
    // here, and for the button a path that may also name a component type, such as "A:Slider".
    Ref<SceneObject> target;
    Ref<Button> button;
    std::vector<int32_t> steps{1, 2};
};

// The static local runs the lambda on the first call and skips it afterwards, so every test can
// call this without registering the type twice, whichever test runs first or alone.
void RegisterHolder() {
    static bool done = [] {
        // A new member of FieldHolder needs a Field line in the chain below before scene data can
        // set it; the string is the JSON key and also the name quoted in error messages.
        RegisterCoreTypes();
        RegisterType<FieldHolder>("FieldHolder")
            .Field("flag", &FieldHolder::flag)
            .Field("count", &FieldHolder::count)
            .Field("speed", &FieldHolder::speed)
            .Field("title", &FieldHolder::title)
            .Field("offset", &FieldHolder::offset)
            .Field("mode", &FieldHolder::mode)
            .Field("target", &FieldHolder::target)
            .Field("button", &FieldHolder::button)
            .Field("steps", &FieldHolder::steps);
        return true;
    }();
    (void)done;
}

// Repeats the initialisers of FieldHolder by value, so a changed default has to be changed here
// too. Used after loads whose fields were all refused or never given.
void ExpectDefaults(const FieldHolder& h) {
    EXPECT_TRUE(h.flag);
    EXPECT_EQ(h.count, 7);
    EXPECT_EQ(h.speed, 1.5f);
    EXPECT_EQ(h.title, "default");
    EXPECT_EQ(h.offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(h.mode, HolderMode::Fast);
    EXPECT_FALSE(h.target.IsValid());
    EXPECT_FALSE(h.button.IsValid());
    EXPECT_EQ(h.steps, (std::vector<int32_t>{1, 2}));
}

// A scene whose only object "A" holds a FieldHolder with these fields (JSON object text).
std::string HolderScene(const std::string& fields) {
    // The fields text must bring its own braces. The tail then closes, in order, the component,
    // the components array, object A, the objects array and the root.
    return R"({"objects": [{"name": "A", "components": [{"type": "FieldHolder", "fields": )" +
           fields + "}]}]}";
}

// Fixed to object A in scenes/s.json, the object HolderScene writes. Faults in another object or
// in a template have a different prefix and are spelled out in full.
std::string FieldError(const std::string& field, const std::string& what) {
    return "scenes/s.json: object \"A\", component \"FieldHolder\", field \"" + field +
           "\": " + what;
}

// Fields are applied, and their faults reported, in the order of their names.
struct FaultCase {
    // Shown by SCOPED_TRACE with any failure, which tells the rows of a table apart.
    const char* name;
    std::string scene;                                           // text of scenes/s.json
    std::vector<std::pair<std::string, std::string>> templates;  // name, text
    // Expected log lines; "$DIR" stands for the content folder.
    std::vector<std::string> errors;
    // The expected result of LoadSceneNow. It stays true for faults in single keys, fields or
    // templates, since the rest of the scene still loads, and is false when the scene file itself
    // cannot be parsed or has no objects array.
    bool loads = true;
    // May be null. Runs after the log comparison, on the engine that loaded the scene.
    std::function<void(Engine&)> check;
};

// The content folder is known only at run time, so the tables write "$DIR" and this fills it in:
// with a folder /tmp/c, "$DIR/scenes/s.json" becomes "/tmp/c/scenes/s.json".
std::string ReplaceDir(std::string text, const std::string& dir) {
    // Replaces the 4 characters of "$DIR" and searches again from the start until none is left, so
    // the folder's own path must not contain "$DIR" or the loop would not end.
    for (size_t at; (at = text.find("$DIR")) != std::string::npos;) text.replace(at, 4, dir);
    return text;
}

// Returns a reference so that checks can read fields directly. A missing object or component is
// recorded as a test failure, and the caller carries on with a stand-by holder instead of
// dereferencing null.
FieldHolder& HolderOf(Engine& e, const std::string& path = "A") {
    SceneObject* o = e.ActiveScene().FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    FieldHolder* h = o ? o->GetComponent<FieldHolder>() : nullptr;
    EXPECT_NE(h, nullptr) << path;
    // Shared by all calls and attached to no object. It holds the defaults, so ExpectDefaults
    // would pass on it; the EXPECT_NE above is what fails the test in that case.
    static FieldHolder none;
    return h ? *h : none;
}

// Loads each case's scene as "S" in a fresh content folder and compares the logged faults.
void RunFaultCases(const std::vector<FaultCase>& cases) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so no scene or template of one case can be found by the next,
        // and declared before the engine, so the folder object outlives the engine that reads from
        // it.
        test::ContentDir content;
        content.Scene("S", "s.json", c.scene);
        for (auto& [name, text] : c.templates) content.Template(name, text);
        auto engine = test::MakeEngine(content);
        // Made after the engine and before the load, so that the comparison is about the load and
        // not about start-up.
        test::LogCapture log;
        EXPECT_EQ(engine->LoadSceneNow("S"), c.loads);
        std::vector<std::string> expected;
        for (auto& e : c.errors) expected.push_back(ReplaceDir(e, content.Path()));
        // Compares whole lists, so a missing line, an extra line and a changed order each fail,
        // not just different wording.
        EXPECT_EQ(log.Errors(), expected);
        // An empty std::function throws when called, hence the test for the rows that pass
        // nullptr.
        if (c.check) c.check(*engine);
        // Steps the engine once whatever the load returned, to show that a partly loaded or
        // refused scene can still run a frame. Errors logged by this frame are not compared.
        engine->RunFrame(0.02f);
    }
}

// Faults that stop the whole file give its full path under "$DIR"; faults in a single object or
// field give the path relative to the content folder and let loading go on. A refused list is
// refused whole: steps [1, "two"] leaves {1, 2}, not {1}. Inside a template the error uses the
// template's own root name, so CartRoot/Wheel in the message is the object found at
// Yard/Cart/Wheel in the scene.
TEST(SceneFile, FaultsAreReportedExactlyAndKeepDefaults) {
    RegisterHolder();
    const std::vector<FaultCase> cases = {
        {"bad JSON names line and column",
         "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
         {},
         {"$DIR/scenes/s.json: line 3, column 18: not valid JSON (syntax error while parsing "
          "object key - "
          "unexpected '}'; expected string literal)"},
         false,
         nullptr},
        {"no objects array",
         R"({"name": "S"})",
         {},
         {"$DIR/scenes/s.json: expected an object with an \"objects\" array"},
         false,
         nullptr},
        {"unknown component type and unknown keys; the rest still loads",
         R"({"objects": [{"name": "A", "colour": 1, "children": [{"name": "B", "components": [
              {"type": "Nope"}, {"type": "FieldHolder", "feilds": {}}]}]}]})",
         {},
         {"scenes/s.json: object \"A\": unknown key \"colour\"",
          "scenes/s.json: object \"A/B\", component \"Nope\": unknown component type",
          "scenes/s.json: object \"A/B\", component \"FieldHolder\": unknown key \"feilds\""},
         true,
         [](Engine& e) { ExpectDefaults(HolderOf(e, "A/B")); }},
        {"unknown field",
         HolderScene(R"({"colour": 1, "count": 9})"),
         {},
         {FieldError("colour", "no such field")},
         true,
         [](Engine& e) { EXPECT_EQ(HolderOf(e).count, 9); }},
        {"wrong field types keep their defaults",
         HolderScene(R"({"flag": 1, "count": 2.5, "speed": "fast", "title": 3, "offset": [1, 2],
                        "mode": "Sideways", "target": 5, "steps": [1, "two"]})"),
         {},
         {FieldError("count", "expected an integer, got 2.5"),
          FieldError("flag", "expected true or false, got 1"),
          FieldError("mode", "expected one of HolderMode (Slow, Fast), got \"Sideways\""),
          FieldError("offset", "expected [x, y, z], got [1,2]"),
          FieldError("speed", "expected a number, got \"fast\""),
          FieldError("steps", "element 1: expected an integer, got \"two\""),
          FieldError("target", "expected an object path, got 5"),
          FieldError("title", "expected a string, got 3")},
         true,
         [](Engine& e) { ExpectDefaults(HolderOf(e)); }},
        {"numbers out of range are refused, not wrapped",
         R"({"objects": [{"name": "A", "layer": 4294967296, "components": [{"type": "FieldHolder", "fields":
              {"count": 18446744073709551615, "mode": 4294967296, "speed": 1e300}}]}]})",
         {},
         {"scenes/s.json: object \"A\", field \"layer\": expected a layer number from 0 to 31, got "
          "4294967296",
          FieldError("count", "expected a 32-bit integer, got 18446744073709551615"),
          FieldError("mode", "expected one of HolderMode (Slow, Fast), got 4294967296"),
          FieldError("speed", "expected a finite number, got 1e+300")},
         true,
         [](Engine& e) {
             // Mode has to be Fast still: a wrapped 4294967296 would have given Slow.
             ExpectDefaults(HolderOf(e));
             // 0 is the untouched layer and also what a wrapped 4294967296 would give, so the
             // logged error is what proves the refusal here.
             EXPECT_EQ(e.ActiveScene().FindPath("A")->Layer(), 0);
         }},
        {"bad layer, tag and placement",
         R"({"objects": [{"name": "A", "layer": 32, "tag": 4, "position": [0, "1", 0], "scale": 2}]})",
         {},
         {"scenes/s.json: object \"A\", field \"tag\": expected a string, got 4",
          "scenes/s.json: object \"A\", field \"layer\": expected a layer number from 0 to 31, got "
          "32",
          "scenes/s.json: object \"A\", field \"position\": expected [x, y, z], got [0,\"1\",0]",
          "scenes/s.json: object \"A\", field \"scale\": expected [x, y, z], got 2"},
         true,
         [](Engine& e) {
             // Keys of the object itself are reported as tag, layer, position, scale, not by name
             // as component fields are. A single number is no shorthand for an even scale, so
             // "scale": 2 leaves the scale at one.
             SceneObject* a = e.ActiveScene().FindPath("A");
             EXPECT_EQ(a->Layer(), 0);
             EXPECT_EQ(a->Tag(), "Untagged");
             EXPECT_EQ(a->GetTransform().LocalScale(), Vec3::One());
         }},
        {"dangling references",
         HolderScene(R"({"target": "A/Missing", "button": "A", "count": 3})"),
         {},
         {FieldError("button", "object \"A\" has no Button"),
          FieldError("target", "no object at path \"A/Missing\"")},
         true,
         [](Engine& e) { EXPECT_EQ(HolderOf(e).count, 3); }},
        {"typed component references",
         R"({"objects": [{"name": "A", "components": [{"type": "Slider"}, {"type": "FieldHolder", "fields":
              {"button": "A:Slider"}}]}, {"name": "B", "components": [{"type": "FieldHolder", "fields":
              {"button": "A:Nope"}}]}]})",
         {},
         {FieldError("button", "object \"A\" has no Slider that is a Button"),
          "scenes/s.json: object \"B\", component \"FieldHolder\", field \"button\": unknown "
          "component type \"Nope\""},
         true,
         nullptr},
        {"template not found",
         R"({"objects": [{"name": "A", "template": "Ghost"}]})",
         {},
         {"scenes/s.json: object \"A\", field \"template\": template \"Ghost\" could not be "
          "loaded: "
          "$DIR/templates/Ghost.json: cannot be read"},
         true,
         [](Engine& e) { EXPECT_NE(e.ActiveScene().FindPath("A"), nullptr); }},
        {"a template that contains itself",
         R"({"objects": [{"name": "Start", "template": "Loop"}]})",
         {{"Loop",
           R"({"objects": [{"name": "Loop", "children": [{"name": "Inner", "template": "Loop"}]}]})"}},
         {"templates/Loop.json: object \"Loop/Inner\", field \"template\": templates nest too "
          "deeply (a template "
          "that contains itself?)"},
         true,
         nullptr},
        {"a fault inside a template names the template's file and its path there",
         R"({"objects": [{"name": "Yard", "children": [{"name": "Cart", "template": "FaultyCart"}]}]})",
         {{"FaultyCart",
           R"({"objects": [{"name": "CartRoot", "children": [{"name": "Wheel", "size": 1,
              "components": [{"type": "FieldHolder", "fields": {"count": "four", "target": "CartRoot/Axle"}}]}]}]})"}},
         {"templates/FaultyCart.json: object \"CartRoot/Wheel\": unknown key \"size\"",
          "templates/FaultyCart.json: object \"CartRoot/Wheel\", component \"FieldHolder\", field "
          "\"count\": "
          "expected an integer, got \"four\"",
          "templates/FaultyCart.json: object \"CartRoot/Wheel\", component \"FieldHolder\", field "
          "\"target\": "
          "no object at path \"CartRoot/Axle\""},
         true,
         [](Engine& e) { ExpectDefaults(HolderOf(e, "Yard/Cart/Wheel")); }},
    };
    RunFaultCases(cases);
}

// Numbers past a double's range and a scene name of the wrong kind are faults of the file, not
// exceptions: the scene, the template and the index each report them and nothing stops.
TEST(SceneFile, ReaderErrorsOtherThanSyntaxAreReported) {
    RegisterHolder();
    // 1e400 is beyond the largest double, about 1.8e308, so parsing itself fails, unlike 1e300 in
    // the test above, which parses and is refused as a field. In the scene file that fails the
    // load; in a template it costs only the template, and object A still exists.
    const std::vector<FaultCase> cases = {
        {"number too large in a scene",
         HolderScene(R"({"speed": 1e400})"),
         {},
         {"$DIR/scenes/s.json: not valid JSON (number overflow parsing '1e400')"},
         false,
         nullptr},
        {"number too large in a template",
         R"({"objects": [{"name": "A", "template": "HugeNumber"}]})",
         {{"HugeNumber", R"({"objects": [{"name": "T", "position": [0, -1e999, 0]}]})"}},
         {"scenes/s.json: object \"A\", field \"template\": template \"HugeNumber\" could not be "
          "loaded: "
          "$DIR/templates/HugeNumber.json: not valid JSON (number overflow parsing '-1e999')"},
         true,
         [](Engine& e) { EXPECT_NE(e.ActiveScene().FindPath("A"), nullptr); }},
        {"scene name not a string",
         R"({"name": 5, "objects": [{"name": "A"}]})",
         {},
         {"scenes/s.json: field \"name\": expected a non-empty string, got 5"},
         true,
         [](Engine& e) { EXPECT_EQ(e.ActiveSceneName(), "S"); }},
        {"scene name empty",
         R"({"name": "", "objects": []})",
         {},
         {"scenes/s.json: field \"name\": expected a non-empty string, got \"\""},
         true,
         [](Engine& e) { EXPECT_EQ(e.ActiveSceneName(), "S"); }},
    };
    RunFaultCases(cases);
}

// The same name fault as in the table above, but through the loading path that finishes over
// several frames, which must report it once and complete all the same.
TEST(SceneFile, AsyncLoadReportsABadSceneName) {
    RegisterHolder();
    test::ContentDir content;
    content.Scene("S", "s.json", R"({"name": ["S"], "objects": [{"name": "A"}]})");
    auto engine = test::MakeEngine(content);
    test::LogCapture log;
    const AsyncLoad* load = engine->LoadSceneAsync("S");
    // ASSERT rather than EXPECT, because the loop below dereferences the pointer.
    ASSERT_NE(load, nullptr);
    // Bounded to 4 frames, so a load that never finishes fails the check below instead of hanging
    // the test run.
    for (int i = 0; i < 4 && !load->IsDone(); ++i) engine->RunFrame(0.02f);
    EXPECT_TRUE(load->IsDone());
    // The unusable name is ignored and the scene goes by "S", the name it was requested under.
    EXPECT_EQ(engine->ActiveSceneName(), "S");
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{
                  "scenes/s.json: field \"name\": expected a non-empty string, got [\"S\"]"});
}

TEST(SceneFile, IndexWithANumberTooLargeIsReported) {
    test::ContentDir content;
    {
        // Replaces the index in the content folder. The inner scope closes the stream, which
        // flushes the text to disk before Load reads it.
        std::ofstream out(content.Path() + "/scenes/index.json", std::ios::trunc);
        // The valid entry stands before the bad number, so an index filled while parsing would
        // keep "S"; the last check requires it to stay empty.
        out << R"({"scenes": {"S": "s.json"}, "version": 1e400})";
    }
    // Used directly, without an engine: Load returns its error as text, so there is no log to
    // capture.
    SceneIndex index;
    EXPECT_EQ(
        index.Load(content.Path()),
        content.Path() + "/scenes/index.json: not valid JSON (number overflow parsing '1e400')");
    EXPECT_TRUE(index.Entries().empty());
}

// ---- references, templates, placement ----------------------------------------------------------

void ExpectNear(Vec3 a, Vec3 b) {
    // Rotations by quaternion leave small rounding errors, so positions are compared per axis
    // within 0.0001 instead of exactly.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// First refers to Later/Deep, which comes later in the file, and to a child that exists only once
// a template has been copied, so references can be resolved only after the objects they name have
// been created.
TEST(SceneFile, ReferencesResolveForwardsIntoTemplatesAndByType) {
    RegisterHolder();
    test::ContentDir content;
    // The target is written from the template's own root, TrailerRoot. In the scene that root is
    // called Left or Right, so the path has to be resolved within each copy and not from the
    // scene's top level.
    content.Template("RefTrailer", R"({"objects": [{"name": "TrailerRoot", "components": [
        {"type": "FieldHolder", "fields": {"target": "TrailerRoot/Hitch", "title": "trailer"}}],
        "children": [{"name": "Hitch", "components": [{"type": "Button"}]}]}]})");
    content.Scene("S", "s.json", R"({"objects": [
        {"name": "First", "components": [{"type": "FieldHolder", "fields": {
            "target": "Later/Deep", "button": "Trailers/Left/Hitch:Button"}}]},
        {"name": "Trailers", "children": [
            {"name": "Left", "template": "RefTrailer"},
            {"name": "Right", "template": "RefTrailer"}]},
        {"name": "Later", "children": [{"name": "Deep"}]}]})");
    auto engine = test::MakeEngine(content);
    test::LogCapture log;
    ASSERT_TRUE(engine->LoadSceneNow("S"));
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    Scene& scene = engine->ActiveScene();
    FieldHolder& first = HolderOf(*engine, "First");
    EXPECT_EQ(first.target.Get(), scene.FindPath("Later/Deep"));
    EXPECT_EQ(first.button.Get(), scene.FindPath("Trailers/Left/Hitch")->GetComponent<Button>());
    // Each copy's own reference names its own child, not the other copy's.
    for (const char* copy : {"Trailers/Left", "Trailers/Right"}) {
        FieldHolder& h = HolderOf(*engine, copy);
        // Shows that the template's fields arrived, and that h is not the fallback holder, whose
        // title is "default".
        EXPECT_EQ(h.title, "trailer");
        EXPECT_EQ(h.target.Get(), scene.FindPath(std::string(copy) + "/Hitch")) << copy;
    }
}

// Values are applied from the innermost template outwards and the last one wins: the wheel's count
// goes from 1 to 2 in NestAxle, and the axle's from 10 to 100 in the scene. Fields an outer level
// does not mention, such as the wheel's title and the axle's target, keep the inner value.
TEST(SceneFile, NestedTemplatesTakeOverridesOuterLast) {
    RegisterHolder();
    test::ContentDir content;
    content.Template("NestWheel", R"({"objects": [{"name": "WheelRoot", "position": [1, 0, 0],
        "components": [{"type": "FieldHolder", "fields": {"count": 1, "title": "wheel"}}]}]})");
    content.Template("NestAxle", R"({"objects": [{"name": "AxleRoot", "components": [
        {"type": "FieldHolder", "fields": {"count": 10, "target": "AxleRoot/Wheel"}}],
        "children": [{"name": "Wheel", "template": "NestWheel", "position": [2, 0, 0],
            "components": [{"type": "FieldHolder", "fields": {"count": 2}}]}]}]})");
    content.Scene("S", "s.json",
                  R"({"objects": [{"name": "Axle", "template": "NestAxle", "active": false,
        "components": [{"type": "FieldHolder", "fields": {"count": 100}}],
        "children": [{"name": "Extra"}]}]})");
    auto engine = test::MakeEngine(content);
    test::LogCapture log;
    ASSERT_TRUE(engine->LoadSceneNow("S"));
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    Scene& scene = engine->ActiveScene();
    // The scene switches Axle off, and FindPath has to find it regardless.
    SceneObject* axle = scene.FindPath("Axle");
    ASSERT_NE(axle, nullptr);
    EXPECT_FALSE(axle->IsActiveSelf());
    EXPECT_EQ(axle->GetComponents<FieldHolder>().size(), 1u);  // an override, not a second copy
    EXPECT_EQ(HolderOf(*engine, "Axle").count, 100);
    // The override sets only count, so the reference written as AxleRoot/Wheel must survive it and
    // point into this copy.
    EXPECT_EQ(HolderOf(*engine, "Axle").target.Get(), scene.FindPath("Axle/Wheel"));
    EXPECT_EQ(HolderOf(*engine, "Axle/Wheel").count, 2);
    EXPECT_EQ(HolderOf(*engine, "Axle/Wheel").title, "wheel");
    // The outer position replaces the template's [1, 0, 0]; adding the two would give 3.
    EXPECT_EQ(scene.FindPath("Axle/Wheel")->GetTransform().LocalPosition(), (Vec3{2, 0, 0}));
    // Children listed beside a template join the template's own children: both Wheel and Extra are
    // under Axle.
    EXPECT_NE(scene.FindPath("Axle/Extra"), nullptr);
}

TEST(SceneFile, InstantiateAtAPlacementKeepsChildrenInPlace) {
    RegisterHolder();
    test::ContentDir content;
    content.Template("PlacedCrate", R"({"objects": [{"name": "Crate", "position": [5, 5, 5],
        "children": [{"name": "Lid", "position": [0, 1, 2], "components": [{"type": "FieldHolder",
        "fields": {"target": "Crate"}}]}]}]})");
    auto engine = test::MakeEngine(content);
    std::string error;
    auto source = LoadAsset<Template>("PlacedCrate", error);
    ASSERT_TRUE(source) << error;

    // Without a placement the copy keeps the position stored in the template. This first copy also
    // stays in the scene, so the reference check at the end can tell the two apart.
    SceneObject* plain = engine->Instantiate(*source);
    ASSERT_NE(plain, nullptr);
    ExpectNear(plain->GetTransform().Position(), {5, 5, 5});

    SceneObject* parent = engine->CreateObject("Parent");
    parent->GetTransform().SetPosition({0, 0, 100});
    // The position passed in is a world position that replaces the template's [5, 5, 5]. The
    // parent at z 100 makes the difference visible: taken as local, it would end up at (10, 0,
    // 100).
    SceneObject* placed =
        engine->Instantiate(*source, {10, 0, 0}, Quat::Euler(0, 90, 0), &parent->GetTransform());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(&placed->GetTransform().Parent()->Object(), parent);
    ExpectNear(placed->GetTransform().Position(), {10, 0, 0});
    Transform* lid = placed->GetTransform().Find("Lid");
    ASSERT_NE(lid, nullptr);
    ExpectNear(lid->LocalPosition(), {0, 1, 2});
    // The lid's offset (0, 1, 2) turned by 90 is (2, 1, 0), and adding the crate's (10, 0, 0)
    // gives (12, 1, 0).
    ExpectNear(lid->Position(), {12, 1, 0});  // heading 90 turns +z onto +x
    // "Crate" must mean the root of this copy, not the earlier copy made from the same template.
    EXPECT_EQ(lid->Object().GetComponent<FieldHolder>()->target.Get(), placed);
}

TEST(SceneFile, ReparentKeepsWorldOrLocalPlacement) {
    RegisterHolder();
    test::ContentDir content;
    auto engine = test::MakeEngine(content);
    SceneObject* parent = engine->CreateObject("Parent");
    // Offset, turn and scale are all set, so a reparent that leaves out any one of them gives
    // wrong numbers below.
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalRotation(Quat::Euler(0, 90, 0));
    parent->GetTransform().SetLocalScale({2, 2, 2});

    SceneObject* kept = engine->CreateObject("KeepWorld");
    kept->GetTransform().SetLocalPosition({1, 2, 3});
    kept->GetTransform().SetParent(&parent->GetTransform(), true);
    ExpectNear(kept->GetTransform().Position(), {1, 2, 3});
    ExpectNear(kept->GetTransform().LossyScale(), {1, 1, 1});
    // The parent doubles everything, so a world scale of 1 needs a local scale of 0.5.
    ExpectNear(kept->GetTransform().LocalScale(), {0.5f, 0.5f, 0.5f});
    // World (1, 2, 3) is (-9, 2, 3) from the parent; undoing heading 90 gives (-3, 2, -9); halve.
    ExpectNear(kept->GetTransform().LocalPosition(), {-1.5f, 1, -4.5f});

    SceneObject* local = engine->CreateObject("KeepLocal");
    local->GetTransform().SetLocalPosition({1, 2, 3});
    local->GetTransform().SetParent(&parent->GetTransform(), false);
    ExpectNear(local->GetTransform().LocalPosition(), {1, 2, 3});
    // Scaling (1, 2, 3) by 2 gives (2, 4, 6); heading 90 takes +z to +x and +x to -z, giving (6,
    // 4, -2); adding the parent's (10, 0, 0) gives (16, 4, -2).
    ExpectNear(local->GetTransform().Position(), {16, 4, -2});

    // A parent inside the object's own subtree is refused and changes nothing.
    test::LogCapture log;
    // KeepWorld became a child of this parent above, so the call would close a loop in the tree.
    parent->GetTransform().SetParent(&kept->GetTransform());
    EXPECT_EQ(parent->GetTransform().Parent(), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace furrow
