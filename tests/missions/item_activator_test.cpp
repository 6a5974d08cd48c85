// Distance activation on small levels of the test's own: the radius of every quality level, one
// visit a frame, late registrations, the refusal of gameplay objects, a missing player; the
// per-frame controller, the roof rule and the resolution re-applied at the start.
#include <algorithm>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/screen.h"
#include "engine/physics/physics_world.h"
#include "missions/item_activator.h"
#include "missions/object_distance_controller.h"
#include "tests/missions/stage_fixture.h"

namespace furrow::test {
namespace {

std::string Plain(const std::string& name, float x, float z = 0) {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", 0, " +
           std::to_string(z) + R"(], "components": [{"type": "BoxCollider"}]})";
}

// `n` plain objects along x from `x`, `step` apart, each after a comma; their names into `names`.
std::string Row(const std::string& prefix, int n, float x, float step,
                std::vector<std::string>& names) {
    std::string objects;
    for (int i = 0; i < n; ++i) {
        names.push_back(prefix + std::to_string(i));
        objects += ", " + Plain(names.back(), x + step * static_cast<float>(i));
    }
    return objects;
}

std::string Activator(const std::vector<std::string>& scenery) {
    std::string list;
    for (const auto& s : scenery) list += (list.empty() ? "\"" : ", \"") + s + "\"";
    return R"({"name": "Activation", "components": [{"type": "ItemActivator", "fields": {"scenery": [)" +
           list + "]}}]}";
}

class ActivatorTest : public StageTest {
protected:
    // A level with `objects` at quality `quality` (a store value, not only 0..5).
    void Open(int quality, const std::string& objects) {
        std::string content = WriteContent({{"MainLevel", "[" + objects + "]"}, {"Garage", "[]"}});
        Start("Garage", "none", 1080, 2340, false, content);
        E().Store().SetInt("Quality", quality);
        E().LoadSceneNow("MainLevel");
        Frames(1);
        activator = Script<ItemActivator>("Activation");
        ASSERT_NE(activator, nullptr);
    }
    int CountOn(const std::vector<std::string>& names) {
        return static_cast<int>(std::count_if(names.begin(), names.end(),
                                              [&](const std::string& n) { return Active(n); }));
    }
    ItemActivator* activator = nullptr;
};

TEST_F(ActivatorTest, EveryQualityLevelHasARadiusBeyondItsFarDistance) {
    // The camera's far distance plus 60 m; a stored value outside 0..5 takes the largest.
    const std::vector<std::pair<int, int>> radii = {{0, 160}, {1, 210}, {2, 260},  {3, 310},
                                                    {4, 460}, {5, 660}, {-1, 660}, {9, 660}};
    for (auto [quality, radius] : radii) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        const float r = static_cast<float>(radius);
        Open(quality, TractorJson(0, 0, 0) + ", " + Plain("Near", r - 1) + ", " +
                          Plain("Edge", 0, r) + ", " + Plain("Far", -(r + 1)) + ", " +
                          Activator({"Near", "Edge", "Far"}));
        Frames(4);
        EXPECT_EQ(activator->distanceFromPlayer, radius);
        EXPECT_TRUE(Active("Near"));
        EXPECT_TRUE(Active("Edge"));  // exactly at the radius is on
        EXPECT_FALSE(Active("Far"));
        // Far's collider went with it: nothing to hit where it stood.
        RaycastHit hit;
        EXPECT_FALSE(PhysicsWorld::Current()->Raycast({-(r + 1), 5, 0}, {0, -1, 0}, 10, hit));
        EXPECT_TRUE(PhysicsWorld::Current()->Raycast({r - 1, 5, 0}, {0, -1, 0}, 10, hit));
    }
    EXPECT_EQ(Count("ItemActivator: \"Quality\" 9 is not a level from 0 to 5; scenery is "
                    "switched at the largest radius."),
              1);
}

TEST_F(ActivatorTest, OnePassVisitsOneObjectAFrameInOrder) {
    std::vector<std::string> names;
    const std::string row = Row("Tree", 6, 500, 2, names);
    Open(0, TractorJson(330, 0, 0) + row + ", " + Activator(names));
    // The first visit came with the first frame; then one a frame, in registration order.
    for (int visited = 1; visited <= 6; ++visited) {
        EXPECT_EQ(CountOn(names), 6 - visited) << "after " << visited << " frames";
        EXPECT_FALSE(Active(names[visited - 1]));
        Frames(1);
    }
    // 18 m nearer: Tree0 to Tree4 are now within 160 m, each switched when its turn comes. The
    // pass ends two frames after its last visit; the next starts at its first object again.
    At("Tractor")->GetTransform().SetPosition({348, 0, 0});
    Frames(1);  // the wait after the last visit ended: the removals
    EXPECT_EQ(CountOn(names), 0);
    for (int on = 1; on <= 5; ++on) {
        Frames(1);
        EXPECT_EQ(CountOn(names), on);
        EXPECT_TRUE(Active(names[on - 1]));
    }
    Frames(3);
    EXPECT_FALSE(Active("Tree5"));
}

TEST_F(ActivatorTest, AResetSwitchesTheSceneryRoundTheNewPlaceAtOnce) {
    std::vector<std::string> names;
    const std::string row = Row("Fence", 8, 600, 3, names);
    Open(0, TractorJson(0, 0, 0) + row + ", " + Activator(names));
    Frames(10);
    EXPECT_EQ(CountOn(names), 0);
    // Put next to them (as a reset puts the tractor back at the start): all on in that frame.
    At("Tractor")->GetTransform().SetPosition({605, 0, 0});
    Frames(1);
    EXPECT_EQ(CountOn(names), 8);
    // Driving away is left to the passes, one object a frame.
    At("Tractor")->GetTransform().SetPosition({590, 0, 0});
    for (int x = 580; x >= 400; x -= 5) {
        At("Tractor")->GetTransform().SetPosition({static_cast<float>(x), 0, 0});
        Frames(1);
    }
    EXPECT_LT(CountOn(names), 8);
}

TEST_F(ActivatorTest, LateRegistrationsJoinAtTheEndOfThePassAndTheGoneAreDropped) {
    Open(0, TractorJson(0, 0, 0) + ", " + Plain("A", 1) + ", " + Plain("B", 2) + ", " +
                Plain("C", 3) + ", " + Activator({"A", "B", "C"}));
    EXPECT_EQ(activator->ItemCount(), 3u);
    // Mid-pass: a late object far away waits for the end of this pass.
    SceneObject* late = E().CreateObject("Late");
    late->GetTransform().SetPosition({900, 0, 0});
    activator->AddItem(late);
    activator->AddItem(late);  // once is enough
    EXPECT_EQ(activator->addList.size(), 1u);
    Frames(3);  // B, C and the wait after C: still the same pass
    EXPECT_TRUE(late->IsActiveSelf());
    EXPECT_EQ(activator->ItemCount(), 3u);
    Frames(2);  // the removals, then the take-in and the next pass's first visit
    EXPECT_EQ(activator->ItemCount(), 4u);
    Frames(3);
    EXPECT_FALSE(late->IsActiveSelf());
    // A registered object destroyed is dropped at the end of the pass that finds it.
    E().DestroyNow(At("B"));
    Frames(8);
    EXPECT_EQ(activator->ItemCount(), 3u);
    EXPECT_TRUE(Active("A"));
    EXPECT_TRUE(Active("C"));
}

TEST_F(ActivatorTest, OnlySceneryIsSwitchedByDistance) {
    // All far away: whatever the activator took would be switched off.
    Open(0, TractorJson(0, 0, 0) + R"(,
        {"name": "Stage", "position": [900, 0, 0], "components": [{"type": "Timer"}]},
        {"name": "Bay", "tag": "Finish", "position": [900, 0, 10]},
        {"name": "Group", "position": [900, 0, 20], "children": [{"name": "Marker", "tag": "Front"}]},
        {"name": "Level", "components": [{"type": "Timer"}],
         "children": [{"name": "Crate", "position": [900, 0, 30]}]},
        {"name": "Trailer2", "tag": "Trailer", "position": [900, 0, 40]},
        {"name": "Gate", "position": [900, 0, 60], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]},
        )" + Plain("Barn", 900, 50) +
                ", " +
                Activator({"Stage", "Bay", "Group", "Level/Crate", "Trailer2", "Gate", "Barn"}));
    EXPECT_EQ(Count("ItemActivator: Stage carries the script Timer; only scenery is switched by "
                    "distance."),
              1);
    EXPECT_EQ(Count("ItemActivator: Gate carries a trigger BoxCollider; only scenery is switched "
                    "by distance."),
              1);
    EXPECT_EQ(Count("ItemActivator: Group holds Marker, which carries the tag Front; only "
                    "scenery is switched by distance."),
              1);
    EXPECT_EQ(Count("ItemActivator: Level/Crate lies under Level, which carries the script "
                    "Timer; only scenery is switched by distance."),
              1);
    // A late registration is refused the same way; the player itself is gameplay too.
    activator->AddItem(At("Tractor"));
    EXPECT_EQ(Count("ItemActivator: Tractor carries the tag Player; only scenery is switched by "
                    "distance."),
              1);
    Frames(10);
    EXPECT_EQ(activator->ItemCount(), 1u);
    EXPECT_FALSE(Active("Barn"));
    for (const char* kept : {"Stage", "Bay", "Group", "Level/Crate", "Trailer2", "Gate", "Tractor"})
        EXPECT_TRUE(Active(kept)) << kept;
}

TEST_F(ActivatorTest, WithoutAPlayerEverythingKeepsItsStateUntilOneComes) {
    Open(0, Plain("Near", 5) + ", " + Plain("Far", 800) + ", " + Activator({"Near", "Far"}));
    Frames(10);
    EXPECT_TRUE(Active("Near"));
    EXPECT_TRUE(Active("Far"));
    EXPECT_EQ(Count("ItemActivator: no object is tagged Player; scenery keeps its state."), 1);
    SceneObject* player = E().CreateObject("Player");
    player->SetTag("Player");
    Frames(5);
    EXPECT_TRUE(Active("Near"));
    EXPECT_FALSE(Active("Far"));
    // Gone again: nothing is measured, nothing changes.
    E().DestroyNow(player);
    Frames(5);
    EXPECT_FALSE(Active("Far"));
}

TEST_F(ActivatorTest, DistanceControllerSwitchesItsSceneryEveryFrameStrictlyWithin) {
    Open(0, Plain("In", 9.99f) + ", " + Plain("Edge", 0, 10) + ", " +
                R"({"name": "Zone", "tag": "Finish", "position": [50, 0, 0]},
                   {"name": "Control", "components": [{"type": "ObjectDistanceController",
                    "fields": {"objectsToControl": ["In", "Edge", "Zone"]}}]}, )" +
                Activator({}));
    EXPECT_EQ(Count("ObjectDistanceController: Zone carries the tag Finish; only scenery is "
                    "switched by distance."),
              1);
    Frames(2);  // no player yet: nothing changes
    EXPECT_TRUE(Active("Edge"));
    SceneObject* player = E().CreateObject("Player");
    player->SetTag("Player");
    Frames(1);
    EXPECT_TRUE(Active("In"));
    EXPECT_FALSE(Active("Edge"));  // exactly 10 is off
    EXPECT_TRUE(Active("Zone"));
    player->GetTransform().SetPosition({0, 0, 5});
    Frames(1);
    EXPECT_TRUE(Active("Edge"));
}

TEST_F(ActivatorTest, RoofAndCargoByQuality) {
    // roof, cargo shown at each level; a value outside 0..5 leaves both as the scene has them.
    const std::vector<std::tuple<int, bool, bool>> rules = {
        {0, false, false}, {1, false, false}, {2, false, false}, {3, true, false},
        {4, true, false},  {5, true, true},   {6, true, true}};
    for (auto [quality, roof, cargo] : rules) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        Open(quality, R"({"name": "Roof"}, {"name": "Cargo"},
             {"name": "Detail", "components": [{"type": "disableroof", "fields": {"roof": "Roof", "cargo": "Cargo"}}]}, )" +
                          Activator({}));
        EXPECT_EQ(Active("Roof"), roof);
        EXPECT_EQ(Active("Cargo"), cargo);
    }
}

TEST_F(ActivatorTest, DontstretchKeepsTheSizeAndThePlayersFullScreenChoice) {
    for (int stored : {0, 3}) {
        std::string content = WriteContent(
            {{"MainLevel", R"([{"name": "Fit", "components": [{"type": "dontstretch"}]}])"},
             {"Garage", "[]"}});
        Start("Garage", "none", 800, 600, false, content);
        Screen::SetResolution(400, 300, stored != 3);
        E().Store().SetInt("FullScreen", stored);
        E().LoadSceneNow("MainLevel");
        Frames(1);
        EXPECT_EQ(Screen::Width(), 400);
        EXPECT_EQ(Screen::Height(), 300);
        EXPECT_EQ(Screen::FullScreen(), stored == 3);
    }
}

}  // namespace
}  // namespace furrow::test
