// Lookups by tag use the scene's tag index; each case changes the tree and compares the answers
// with a walk of the whole tree (the order the lookups promise: depth-first from the roots).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/core_test_support.h"

namespace furrow {
namespace {

using test::Get;

// Tags A1, C and S as "Player" in a small tree, applies one change per case and checks that tag
// lookups still answer in tree order. Each answer is compared with a fixed list of names and with
// WalkWithTag, which finds the same objects by visiting the whole tree. Names turns lists of
// objects into text joined by single spaces, so a failure prints readable names; the objects'
// names must contain no spaces for the comparisons to hold.
std::string Names(const std::vector<SceneObject*>& list) {
    std::string names;
    for (SceneObject* o : list) names += (names.empty() ? "" : " ") + o->Name();
    return names;
}

std::vector<SceneObject*> WalkWithTag(Engine& e, const std::string& tag) {
    std::vector<SceneObject*> found;
    e.ForEachObject([&](SceneObject& o) {
        // The walk also visits switched-off objects, so they are filtered out here. The check is
        // on the hierarchy, because A1 is hidden when its parent A is switched off.
        if (o.CompareTag(tag) && o.IsActiveInHierarchy()) found.push_back(&o);
    });
    return found;
}

struct TagCase {
    const char* name;
    std::function<void(Engine&)> change;
    // Must list at least one name, since the check of the first match expects an object.
    std::string players;  // every active "Player" in tree order after the change
};

TEST(TagIndex, LookupsFollowRetagsDestroysSwitchesAndMoves) {
    const std::vector<TagCase> cases = {
        {"as built", [](Engine&) {}, "A1 C S"},
        {"a retag joins and leaves",
         [](Engine& e) {
             // S was tagged before B, yet B is expected ahead of it: the order follows the tree,
             // not the time of tagging.
             Get(e, "B").SetTag("Player");
             Get(e, "C").SetTag("Untagged");
         },
         "A1 B S"},
        {"retagged to the same tag stays once", [](Engine& e) { Get(e, "S").SetTag("Player"); },
         "A1 C S"},
        {"destroyed now", [](Engine& e) { e.DestroyNow(&Get(e, "A1")); }, "C S"},
        {"destroyed with its parent", [](Engine& e) { e.DestroyNow(&Get(e, "A")); }, "C S"},
        {"destroyed at the end of the frame, then the frame",
         [](Engine& e) {
             e.Destroy(&Get(e, "C"));
             // Destroy takes effect at the end of the frame, so C is still found until RunFrame
             // has run.
             EXPECT_EQ(Names(e.FindAllWithTag("Player")), "A1 C S");
             e.RunFrame(0.02f);
         },
         "A1 S"},
        {"a switched-off parent hides its children",
         [](Engine& e) { Get(e, "A").SetActive(false); }, "C S"},
        {"switched off and on again",
         [](Engine& e) {
             Get(e, "C").SetActive(false);
             Get(e, "C").SetActive(true);
         },
         "A1 C S"},
        {"moved later in the tree",
         [](Engine& e) { Get(e, "A1").GetTransform().SetParent(&Get(e, "S").GetTransform()); },
         "C S A1"},
        {"moved to the front by sibling index",
         [](Engine& e) { Get(e, "C").GetTransform().SetSiblingIndex(0); }, "C A1 S"},
        {"a root moved before another root",
         [](Engine& e) { Get(e, "S").GetTransform().SetSiblingIndex(0); }, "S A1 C"},
        {"created and tagged later",
         [](Engine& e) { e.CreateObject("N", &Get(e, "B").GetTransform())->SetTag("Player"); },
         "A1 N C S"},
    };
    test::ContentDir content;
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = test::MakeEngine(content);
        test::BuildSmallTree(*engine);
        for (const char* name : {"A1", "C", "S"}) Get(*engine, name).SetTag("Player");
        c.change(*engine);
        EXPECT_EQ(Names(engine->FindAllWithTag("Player")), c.players);
        EXPECT_EQ(Names(WalkWithTag(*engine, "Player")), c.players);
        SceneObject* first = engine->FindWithTag("Player");
        // Cuts the list at its first space: "A1 C S" gives "A1". With a single name find returns
        // npos and substr keeps it whole.
        EXPECT_EQ(first ? first->Name() : "none", c.players.substr(0, c.players.find(' ')));
        EXPECT_EQ(engine->FindWithTag("Missing"), nullptr);
        // Checks the other side of a retag too: an object that loses "Player" has to appear under
        // "Untagged", and one that gains it has to leave.
        EXPECT_EQ(Names(engine->FindAllWithTag("Untagged")),
                  Names(WalkWithTag(*engine, "Untagged")));
    }
}

}  // namespace
}  // namespace furrow
