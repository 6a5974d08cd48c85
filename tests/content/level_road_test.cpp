// The road of every level of both groups against the autopilot's drive through it: the drive
// keeps clear of the failure zones and the rock traps beside and on the road, passes the
// checkpoints' volumes one after another, and ends in the bay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "core/ui.h"
#include "engine/physics/collider.h"
#include "packages/vehicle/autopilot.h"
#include "shell/level_loading.h"
#include "tests/support/alloc_counter.h"

namespace furrow::test {
namespace {

// The world box round a box collider (as laid out, before any pulsing).
Bounds VolumeOf(const SceneObject& o) {
    const auto* box = o.GetComponent<BoxCollider>();
    Bounds out{o.GetTransform().Position(), {}};
    // Without a box collider the result is a box of no size at the object's position, which can
    // still overlap another volume as a point.
    if (!box) return out;
    Vec3 h = box->size * 0.5f;
    bool first = true;
    // The three low bits of i pick the sides: i = 5 has bits 1 and 4 set, so it gives the corner
    // at +x, -y, +z. Transforming all eight corners keeps the world box right for a rotated
    // object.
    for (int i = 0; i < 8; ++i) {
        Vec3 corner =
            box->center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        Vec3 p = o.GetTransform().TransformPoint(corner);
        // The first corner replaces the starting box. Growing that one instead would keep the
        // object's position inside the result, even when the collider's center lies well away from
        // it.
        if (first)
            out = {p, {}};
        else
            out.Encapsulate(p);
        first = false;
    }
    return out;
}

// Height is left out, so a volume far above or below still counts as overlapping. The comparisons
// include equality: boxes that only share an edge overlap.
bool OverlapOnTheGround(const Bounds& a, const Bounds& b) {
    Vec3 alo = a.Min(), ahi = a.Max(), blo = b.Min(), bhi = b.Max();
    return alo.x <= bhi.x && blo.x <= ahi.x && alo.z <= bhi.z && blo.z <= ahi.z;
}

// The path names the volume in a failure message and tells one hazard from the next while driving.
struct Named {
    std::string path;
    Bounds volume;
};

// Levels in a group, as the scene's level loader lists them.
int GroupSize(const char* group) {
    // A game of its own is built just to read the list. A scene, group or loader that is missing
    // gives 0, which the caller's minimum of five levels turns into a failure instead of a loop
    // that checks nothing.
    Game game{GameConfig{}};
    if (!game.GetEngine().LoadSceneNow("MainLevel")) return 0;
    SceneObject* o = game.GetEngine().ActiveScene().FindPath(group);
    auto* loader = o ? o->GetComponent<LevelLoader>() : nullptr;
    return loader ? static_cast<int>(loader->Levels.size()) : 0;
}

TEST(LevelRoad, TheAutopilotKeepsClearOfTheHazardsAndPassesTheCheckpointsInOrder) {
    int sink = Log::AddSink([](LogLevel, std::string_view) {});
    // Type 0 is the group with trailers, type 1 the one with the tractor alone; the same number
    // goes into the store as LevelType.
    for (int type : {0, 1}) {
        const int levels = GroupSize(type == 0 ? "TrailerLevels" : "Levels");
        EXPECT_GE(levels, 5);
        for (int level = 0; level < levels; ++level) {
            SCOPED_TRACE((type == 0 ? "trailer level " : "tractor level ") + std::to_string(level));
            GameConfig config;
            ParseAdsMode("none", config.ads);
            Game game(config);
            Engine& e = game.GetEngine();
            // The level is chosen through the store, so these values have to be written before
            // Start. The root path below is built from the same pair: type 0 and level 3 look for
            // TrailerLevels/Level3.
            e.Store().SetInt("TruckLevelID", level);
            e.Store().SetInt("LevelType", type);
            e.Store().SetInt("TruckLevelNum", levels);
            ASSERT_TRUE(game.Start("MainLevel"));
            game.Frame(1.0f / 60);
            std::string root =
                (type == 0 ? "TrailerLevels/Level" : "Levels/Level") + std::to_string(level);
            SceneObject* levelRoot = e.ActiveScene().FindPath(root);
            ASSERT_NE(levelRoot, nullptr);

            std::vector<Named> hazards, checkpoints;
            for (Transform* c : levelRoot->GetTransform().Children()) {
                const std::string& n = c->Object().Name();
                // rfind with position 0 is a prefix test, so a numbered name such as Pond2 matches
                // too.
                if (n.rfind("Pond", 0) == 0 || n.rfind("Ditch", 0) == 0 || n.rfind("River", 0) == 0)
                    hazards.push_back({c->Object().Path(), VolumeOf(c->Object())});
                // Only the children called Zone count as the hazard; the trap's other parts may be
                // touched without failing the test.
                if (n.rfind("Trap", 0) == 0) {
                    for (Transform* part : c->Children())
                        if (part->Object().Name() == "Zone")
                            hazards.push_back({part->Object().Path(), VolumeOf(part->Object())});
                }
                // The order of the children is taken as the order of driving, which the passing
                // check below relies on.
                if (n == "Checkpoints") {
                    for (Transform* cp : c->Children())
                        checkpoints.push_back({cp->Object().Path(), VolumeOf(cp->Object())});
                }
            }
            EXPECT_GE(checkpoints.size(), 3u);
            // Trailer levels and the first tractor level may have no hazard at all.
            if (type == 1 && level > 0) {
                EXPECT_FALSE(hazards.empty()) << "a hazard on the road";
            }

            for (int i = 0; i < 30; ++i) game.Frame(1.0f / 60);
            SceneObject* player = e.FindWithTag("Player");
            ASSERT_NE(player, nullptr);
            // Triggers are left out, so the body is what is solid on the vehicle, not the volumes
            // it uses for sensing.
            std::vector<Ref<Collider>> hull;
            for (Collider* c : player->GetComponentsInChildren<Collider>())
                if (!c->isTrigger) hull.emplace_back(c);
            ASSERT_FALSE(hull.empty());
            ASSERT_TRUE(vehicle::Autopilot::SetForActiveLevel(true));

            SceneObject* finish = e.ActiveScene().FindPath("HUD/Finish");
            SceneObject* objective = e.ActiveScene().FindPath("HUD/Objective/Label");
            ASSERT_NE(objective, nullptr);
            std::vector<std::string> objectives;
            size_t passed = 0;
            std::vector<std::string> entered;
            // The limit is 150 seconds of game time, 9000 frames. An autopilot that gets stuck
            // leaves the loop there and fails the finish check below.
            for (int f = 0; f < 60 * 150 && !finish->IsActiveInHierarchy(); ++f) {
                game.Frame(1.0f / 60);
                const std::string& line = objective->GetComponent<Text>()->text;
                // A line is recorded when it differs from the last one recorded, so a text shown
                // for hundreds of frames gives a single entry.
                if (objective->IsActiveInHierarchy() && !line.empty() &&
                    (objectives.empty() || objectives.back() != line))
                    objectives.push_back(line);
                // The box is rebuilt after each frame from the whole hull. It is aligned to the
                // axes, so a vehicle standing at an angle covers more ground here than its real
                // outline.
                Bounds body = hull.front()->GetBounds();
                for (auto& c : hull) body.Encapsulate(c->GetBounds());
                for (const Named& h : hazards) {
                    if (OverlapOnTheGround(body, h.volume) &&
                        (entered.empty() || entered.back() != h.path))
                        entered.push_back(h.path);
                }
                // Only the next checkpoint is looked at. Skipping one stops the count there,
                // whatever is driven through later, so a full count at the end also proves the
                // order.
                if (passed < checkpoints.size() &&
                    OverlapOnTheGround(body, checkpoints[passed].volume))
                    ++passed;
            }
            EXPECT_TRUE(finish->IsActiveInHierarchy()) << "parked in the bay";
            EXPECT_EQ(passed, checkpoints.size()) << "checkpoints passed in order";
            for (const std::string& h : entered) ADD_FAILURE() << "drove into " << h;
            // The HUD's objective line follows the road's stages.
            std::vector<std::string> stages;
            // With type 0 and three checkpoints this makes six lines: hitch, 0 / 3, 1 / 3, 2 / 3,
            // loading point, bay. No line with 3 / 3 is expected, because the text moves on at the
            // last checkpoint.
            if (type == 0) stages.push_back("Hitch the trailer");
            for (size_t i = 0; i < checkpoints.size(); ++i)
                stages.push_back("Drive through the checkpoints " + std::to_string(i) + " / " +
                                 std::to_string(checkpoints.size()));
            if (type == 0) stages.push_back("Stop at the loading point");
            stages.push_back("Park in the bay");
            EXPECT_EQ(objectives, stages);
        }
    }
    Log::RemoveSink(sink);
}

// Each stage of a trailer level (the drive to the petrol station), with every script of the road
// running (the pulsing checkpoints, the elapsed time, the loading with its count-down, the
// trailer's wheels and the HUD, the parking countdown), allocates nothing frame by frame. Each
// stretch is measured clear of the events around it.
TEST(LevelRoad, FramesOfEveryStageOfATrailerLevelAllocateNothing) {
    int sink = Log::AddSink([](LogLevel, std::string_view) {});
    {
        // The inner block destroys the game before the sink is removed.
        GameConfig config;
        ParseAdsMode("none", config.ads);
        Game game(config);
        Engine& e = game.GetEngine();
        e.Store().SetInt("TruckLevelID", 3);
        e.Store().SetInt("LevelType", 0);
        e.Store().SetInt("TruckLevelNum", 5);
        ASSERT_TRUE(game.Start("MainLevel"));
        for (int i = 0; i < 30; ++i) game.Frame(1.0f / 60);
        ASSERT_TRUE(vehicle::Autopilot::SetForActiveLevel(true));
        Scene& scene = e.ActiveScene();
        // Returns at once when the object already shows. Otherwise it plays up to 7200 frames, 120
        // seconds of game time, and answers false if the object does not exist or never appears.
        auto runUntil = [&](const char* path) {
            SceneObject* o = scene.FindPath(path);
            for (int i = 0; i < 60 * 120 && o && !o->IsActiveInHierarchy(); ++i)
                game.Frame(1.0f / 60);
            return o && o->IsActiveInHierarchy();
        };
        struct Stage {
            const char* name;
            const char* shownFrom;  // the stage has begun once this shows, and lasts while it does
            int frames;
        };
        // The stages must stand in the order of the drive, since runUntil only plays forward and
        // cannot return to one that has passed.
        const Stage stages[] = {
            {"between two checkpoints", "TrailerLevels/Level3/Checkpoints/Checkpoint1", 60},
            {"loading", "Zones/Loading", 60},
            {"parked in the bay, counting down", "HUD/Countdown", 60},
        };
        for (const Stage& s : stages) {
            SCOPED_TRACE(s.name);
            ASSERT_TRUE(runUntil(s.shownFrom));
            for (int i = 0; i < 20; ++i) game.Frame(1.0f / 60);  // what the stage starts settles
            long allocations = CountAllocations([&] {
                for (int i = 0; i < s.frames; ++i) game.Frame(1.0f / 60);
            });
            // If the stage had ended inside the counted window, the count would include the change
            // to the next one, so the result is used only while the object still shows.
            ASSERT_TRUE(scene.FindPath(s.shownFrom)->IsActiveInHierarchy()) << "still in the stage";
            EXPECT_EQ(allocations, 0) << "allocations in " << s.frames << " frames";
        }
    }
    Log::RemoveSink(sink);
}

}  // namespace
}  // namespace furrow::test
