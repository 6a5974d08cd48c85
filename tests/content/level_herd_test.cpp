// The level's herd: every animal plays the clip of its script and its parts really move (the
// clips' paths fit the models), and the meadow's fence stands clear of every level's route.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/animator.h"
#include "core/scene_object.h"
#include "engine/physics/collider.h"
#include "tests/content/level_scene.h"
#include "world/cow_clip_player.h"

namespace furrow::test {
namespace {

// The script component on the animal decides the clip expected of it. An empty result marks a
// child of the meadow that is no animal, which is how the test below picks out the herd.
std::string ClipOf(const SceneObject& cow) {
    if (cow.GetComponent<cowgrazing>()) return "Eating";
    if (cow.GetComponent<CowIdle>()) return "Mastticate";
    if (cow.GetComponent<Cowrest>()) return "Rest";
    return "";
}

TEST(LevelHerd, EachAnimalPlaysItsClipAndTheMeadowIsClearOfEveryRoute) {
    LevelScene level;
    ASSERT_TRUE(level.Start());
    Engine& e = level.e;
    SceneObject* meadow = e.ActiveScene().FindPath("Meadow");
    ASSERT_NE(meadow, nullptr);

    // parts and before run in parallel: before[k] is the local rotation of parts[k] taken before
    // the frames that should move it.
    struct Watched {
        SceneObject* cow;
        std::vector<Transform*> parts;
        std::vector<Quat> before;
    };
    std::vector<Watched> herd;
    // Stays true until a child with a collider is found. That first box replaces the default
    // bounds, and later ones extend it, so fence ends as the box around them all.
    bool first = true;
    Bounds fence;
    for (Transform* c : meadow->GetTransform().Children()) {
        SceneObject& o = c->Object();
        if (Collider* collider = o.GetComponent<Collider>()) {
            if (first)
                fence = collider->GetBounds();
            else
                fence.Encapsulate(collider->GetBounds());
            first = false;
        }
        if (ClipOf(o).empty()) continue;
        Watched w{&o, {}, {}};
        for (const char* part : {"Body/Neck", "Body/Neck/Head", "Body/Tail"}) {
            Transform* t = c->Find(part);
            ASSERT_NE(t, nullptr) << o.Path() << " has no " << part;
            w.parts.push_back(t);
            w.before.push_back(t->LocalRotation());
        }
        herd.push_back(w);
    }
    ASSERT_GE(herd.size(), 3u);
    ASSERT_FALSE(first) << "a fenced meadow";

    // 45 frames are 0.75 s of play, the time the parts have to leave their recorded rotations.
    for (int i = 0; i < 45; ++i) level.game.Frame(1.0f / 60);
    for (const Watched& w : herd) {
        SCOPED_TRACE(w.cow->Path());
        Animator* animator = w.cow->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(animator->CurrentClip(), ClipOf(*w.cow));
        int moved = 0;
        // For unit quaternions the absolute dot product is the cosine of half the angle between
        // them, and the absolute value makes q and -q count as the same rotation. Below 0.9999
        // means a turn of more than about 1.6 degrees.
        for (size_t k = 0; k < w.parts.size(); ++k)
            moved += std::fabs(Dot(w.parts[k]->LocalRotation(), w.before[k])) < 0.9999f ? 1 : 0;
        EXPECT_GE(moved, 2) << "the head, neck or tail turn";
    }
    EXPECT_FALSE(level.log.Contains("which it does not have")) << level.log.All();

    // Every point of every level's route, and the straight drive to it from the one before, keeps
    // 4 m from the fence.
    Vec3 lo = fence.Min() - Vec3(4, 0, 4), hi = fence.Max() + Vec3(4, 0, 4);
    // Compares x and z only, so the height of a route point cannot hide a crossing.
    auto inside = [&](Vec3 p) { return p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z; };
    int stops = 0;
    for (const char* group : {"TrailerLevels", "Levels"}) {
        SceneObject* root = e.ActiveScene().FindPath(group);
        ASSERT_NE(root, nullptr);
        // Within this loop level is a child of the group and hides the LevelScene of the same
        // name.
        for (Transform* level : root->GetTransform().Children()) {
            Transform* start = level->Find("Start");
            Transform* route = level->Find("Route");
            ASSERT_NE(route, nullptr) << level->Object().Path();
            ASSERT_NE(start, nullptr) << level->Object().Path();
            Vec3 from = start->Position();  // each level starts where its own start stands
            for (Transform* stop : route->Children()) {
                Vec3 to = stop->Position();
                // Samples 51 points including both ends; a 100 m leg is tested every 2 m.
                for (int k = 0; k <= 50; ++k)
                    EXPECT_FALSE(inside(from + (to - from) * (k / 50.0f))) << stop->Object().Path();
                from = to;
                ++stops;
            }
        }
    }
    // Without this, empty groups or routes would pass with nothing checked.
    EXPECT_GE(stops, 30);
}

}  // namespace
}  // namespace furrow::test
