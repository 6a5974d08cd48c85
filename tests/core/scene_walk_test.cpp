// Engine::ForEachObject while the visitor changes the tree: each case acts when the walk reaches
// one object and compares the objects visited with the walk the header promises.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/core_test_support.h"

namespace furrow {
namespace {

// Walks a small tree with Engine::ForEachObject while the visitor destroys, moves, creates or
// switches off objects, and compares the names visited with an expected list. Each WalkCase names
// the object at which its action runs; Walk records the names and fires the action once. The
// action may remove the very object being visited, so Walk must not touch that object afterwards.
// Every case gets a new engine and tree, because the actions change them.
struct WalkCase {
    const char* name;
    const char* at;  // the object whose visit runs the action
    std::function<void(Engine&)> action;
    std::string expected;  // the names visited, in order
};

using test::Get;

// Without a name in at, nothing is done but recording. When at is given, action must be callable.
std::string Walk(Engine& e, const char* at = nullptr,
                 const std::function<void(Engine&)>& action = {}) {
    std::string visited;
    bool acted = false;
    e.ForEachObject([&](SceneObject& o) {
        // Recorded before the action runs, since the action may destroy o.
        visited += (visited.empty() ? "" : " ") + o.Name();
        if (!acted && at && o.Name() == at) {
            // Set before the call, so the action runs at most once even if the walk came to the
            // same name again. A nested Walk has its own flag.
            acted = true;
            action(e);
        }
    });
    return visited;
}

TEST(SceneWalk, VisitorMayDestroyMoveCreateAndSwitchOffObjects) {
    const std::vector<WalkCase> cases = {
        {"nothing changes", "A", [](Engine&) {}, "R A A1 B C S"},
        {"destroying the object being visited keeps its next sibling", "A",
         [](Engine& e) { e.DestroyNow(&Get(e, "A")); }, "R A B C S"},
        {"destroying an earlier sibling keeps the later ones", "B",
         [](Engine& e) { e.DestroyNow(&Get(e, "A")); }, "R A A1 B C S"},
        {"a later object destroyed before its turn is not visited", "A",
         [](Engine& e) { e.DestroyNow(&Get(e, "B")); }, "R A A1 C S"},
        {"a destroy at the end of the frame still visits it", "A",
         [](Engine& e) { e.Destroy(&Get(e, "B")); }, "R A A1 B C S"},
        {"a visited object moved ahead is not visited again", "B",
         [](Engine& e) { Get(e, "A1").GetTransform().SetParent(&Get(e, "S").GetTransform()); },
         "R A A1 B C S"},
        {"an object moved to the top level keeps its siblings and is visited once", "A1",
         [](Engine& e) { Get(e, "A").GetTransform().SetParent(nullptr); }, "R A A1 B C S"},
        {"an object not yet visited moved behind is visited once", "A",
         [](Engine& e) { Get(e, "C").GetTransform().SetParent(&Get(e, "A1").GetTransform()); },
         "R A A1 B C S"},
        {"objects created during the walk are not visited", "A",
         [](Engine& e) {
             // N goes under B, which the walk has not reached yet, so it would turn up if the walk
             // simply followed the tree as it stands.
             e.CreateObject("N", &Get(e, "B").GetTransform());
             e.CreateObject("M");
         },
         "R A A1 B C S"},
        {"a switched-off object is still visited", "A",
         [](Engine& e) { Get(e, "B").SetActive(false); }, "R A A1 B C S"},
        {"a nested walk that destroys leaves the outer walk whole", "A",
         [](Engine& e) {
             // The inner walk starts afresh from R and destroys C there, while the outer one is
             // paused at A; the outer walk must then go on to A1 and skip C.
             EXPECT_EQ(Walk(e, "R", [](Engine& inner) { inner.DestroyNow(&Get(inner, "C")); }),
                       "R A A1 B S");
         },
         "R A A1 B S"},
    };
    test::ContentDir content;
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = test::MakeEngine(content);
        test::BuildSmallTree(*engine);
        EXPECT_EQ(Walk(*engine, c.at, c.action), c.expected);
    }
}

}  // namespace
}  // namespace furrow
