// A small level of the test's own, loaded into the real game (real Bullet, real store), with
// helpers to move bodies about and watch the log.
#pragma once
#include <string>

#include "core/engine.h"
#include "engine/physics/rigid_body.h"
#include "tests/shell/shell_fixture.h"

namespace furrow::test {

// A gravity-free tractor: a body tagged "Player" whose colliders sit on untagged children (hull
// and cab, 4 m apart along z), with "Front" and "Back" marker boxes 6 m apart. Kinematic, or a
// dynamic body with the driving package's Vehicle on it (the scene's active player vehicle).
inline std::string TractorJson(float x, float y, float z, bool vehicle = false,
                               const std::string& name = "Tractor",
                               const std::string& tag = "Player") {
    const std::string body =
        vehicle
            ? R"({"type": "RigidBody", "fields": {"mass": 1000, "useGravity": false, "freezeRotation": true}},
                   {"type": "Vehicle", "fields": {"applyInitialSettings": false, "canControl": false}})"
            : R"({"type": "RigidBody", "fields": {"mass": 1000, "isKinematic": true, "useGravity": false}})";
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" +
           std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
           R"(], "components": [)" + body + R"(],
     "children": [
       {"name": "Hull", "position": [0, 0, 2], "components": [{"type": "BoxCollider", "fields": {"size": [2, 1, 1]}}]},
       {"name": "Cab", "position": [0, 0, -2], "components": [{"type": "BoxCollider", "fields": {"size": [2, 1, 1]}}]},
       {"name": "FrontMark", "tag": "Front", "position": [0, 0, 3], "components": [{"type": "BoxCollider", "fields": {"size": [0.2, 0.2, 0.2], "isTrigger": true}}]},
       {"name": "BackMark", "tag": "Back", "position": [0, 0, -3], "components": [{"type": "BoxCollider", "fields": {"size": [0.2, 0.2, 0.2], "isTrigger": true}}]}]})";
}

class StageTest : public ShellTest {
protected:
    // Loads a level holding `objects` (a JSON list body, without brackets).
    void Level(const std::string& objects, const std::string& ads = "none") {
        std::string content = WriteContent({{"MainLevel", "[" + objects + "]"}, {"Garage", "[]"}});
        Start("Garage", ads, 1080, 2340, false, content);
        E().LoadSceneNow("MainLevel");
        Frames(1);
    }
    // Loads the real level `level` of a group (level type 0: with the trailer, 1: without) as the
    // garage would.
    void OpenLevel(int levelType, int level) {
        Start("Garage");
        E().Store().SetInt("TruckLevelID", level);
        E().Store().SetInt("LevelType", levelType);
        E().Store().SetInt("TruckLevelNum", level + 1);
        E().LoadSceneNow("MainLevel");
    }
    // Moves an object (and its body) and runs two physics steps so triggers see the move.
    void Place(const std::string& path, Vec3 where) {
        At(path)->GetTransform().SetPosition(where);
        Frames(3);
    }
    template <class T>
    T* Script(const std::string& path) {
        SceneObject* o = At(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
};

}  // namespace furrow::test
