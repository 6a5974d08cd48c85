// The minimap's link to the level: connected 0.3 s after the start, its route aimed at what the
// level's stage asks for next, and sound without its parts.
#include "core/engine.h"
#include "missions/cargo_loading.h"
#include "missions/checkpoint_manager.h"
#include "missions/minimap_connection_manager.h"
#include "missions/parking_manager.h"
#include "packages/minimap/minimap_camera.h"
#include "packages/minimap/minimap_renderer.h"
#include "packages/minimap/minimap_route.h"
#include "packages/vehicle/trailer.h"
#include "tests/missions/stage_fixture.h"
#include "tests/support/log_capture.h"

namespace furrow::test {
namespace {

using minimap::MinimapCamera;
using minimap::MinimapRenderer;
using minimap::MinimapRoute;

// Checks that the map is connected 0.3 s after a level starts, that the route's destination
// follows the level's stage, and that a scene lacking map parts logs the gap and carries on. Open
// loads a level and finds its renderer and route but steps no time of its own, so a test steps
// past the delay itself. The stage test changes game state directly and reads the resulting target
// by name through Destination; the missing-parts test bypasses Open and builds its own scenes.
class MinimapTest : public StageTest {
protected:
    void Open(int levelType, int level) {
        OpenLevel(levelType, level);
        renderer = E().FindObjectOfType<MinimapRenderer>();
        route = E().FindObjectOfType<MinimapRoute>();
        ASSERT_TRUE(renderer && route);
    }
    // An empty destination reads as "none", so a lost target shows up as an entry in the compared
    // list.
    std::string Destination() const {
        const SceneObject* d = route->destination.Get();
        return d ? d->Name() : "none";
    }
    MinimapRenderer* renderer = nullptr;
    MinimapRoute* route = nullptr;
};

TEST_F(MinimapTest, ConnectsTheMapAndStartsTheRouteAfterThreeTenthsOfASecond) {
    Open(1, 0);
    // 0.25 s is still short of the 0.3 s delay, and the further 0.1 s takes it to 0.35 s. Time
    // added to Open could push the first checks past the delay.
    Seconds(0.25f);
    EXPECT_FALSE(renderer->cameraToShow);
    EXPECT_FALSE(route->IsRouting());
    Seconds(0.1f);
    EXPECT_EQ(renderer->cameraToShow.Get(), E().FindObjectOfType<MinimapCamera>());
    EXPECT_TRUE(route->IsRouting());
    Frames(1);
    // The line starts at the player and ends at the destination.
    ASSERT_GE(route->Path().size(), 2u);
    const Vec3 player = E().FindWithTag("Player")->GetTransform().Position();
    // The start may lie up to 0.5 from the player on each axis, while the end has to meet the
    // destination's z within 0.01.
    EXPECT_NEAR(route->Path().front().x, player.x, 0.5f);
    EXPECT_NEAR(route->Path().front().z, player.z, 0.5f);
    const Vec3 goal = route->destination->GetTransform().Position();
    EXPECT_NEAR(route->Path().back().z, goal.z, 0.01f);
}

// Through a real level of the trailer group: the trailer, each checkpoint, the loading point,
// the bay.
TEST_F(MinimapTest, TheRouteFollowsTheStage) {
    Open(0, 1);
    // Half a second is past the 0.3 s delay, so the route is already aimed when the first
    // destination is recorded.
    Seconds(0.5f);
    auto* chain = Script<CheckpointManager>("TrailerLevels/Level1/Checkpoints");
    auto* loading = Script<CargoLoading>("TrailerLevels/Level1/LoadingPoint");
    ASSERT_TRUE(chain && loading);
    std::vector<std::string> seen{Destination()};
    auto* hitch = At("TrailerLevels/Level1/Trailer")->GetComponent<vehicle::Trailer>();
    hitch->manualReach = 20;
    ASSERT_TRUE(hitch->TryHitch());
    Frames(2);
    seen.push_back(Destination());
    EXPECT_EQ(route->checkpoint.Get(), route->destination.Get());
    // Checkpoint0 is already the target after hitching, so the three calls move it to Checkpoint1,
    // Checkpoint2 and then, with the chain used up, LoadingPoint.
    for (size_t i = 0; i < chain->checkpoints.size(); ++i) {
        chain->NextCheckpoint();
        Frames(2);
        seen.push_back(Destination());
    }
    EXPECT_FALSE(route->checkpoint) << "no checkpoint left to mark";
    loading->FinisheD = true;
    At("TrailerLevels/Level1/Bay")->SetActive(true);
    Frames(2);
    seen.push_back(Destination());
    EXPECT_FALSE(route->loadingPoint) << "the loading point is done";
    EXPECT_EQ(seen, (std::vector<std::string>{"Trailer", "Checkpoint0", "Checkpoint1",
                                              "Checkpoint2", "LoadingPoint", "Bay"}));
    EXPECT_EQ(route->routePoints.Get(), At("TrailerLevels/Level1/Route"));
}

// A level missing parts of the map: each missing part is one log line, and the rest works.
TEST_F(MinimapTest, MissingPartsAreSkippedWithOneLogLine) {
    struct Case {
        const char* line;
        bool routing;
    };
    const char* player = R"({"name": "P", "tag": "Player"},)";
    const char* link = R"({"name": "Link", "components": [{"type": "MinimapRoute"},
        {"type": "MinimapConnectionManager", "fields": {"minimapRoutesObject": "Link:MinimapRoute"}}]})";
    const char* map = R"({"name": "Map", "components": [{"type": "MinimapCamera"}]},)";
    const char* shown = R"({"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "I", "components": [{"type": "UIRect"}, {"type": "Image"}, {"type": "MinimapRenderer"}]}]},)";
    // The other fragments end with a comma and the link does not, so the link has to come last for
    // the array to parse.
    const std::string none = std::string(player) + link;
    const std::string noRenderer = std::string(player) + map + link;
    const std::string noRoute =
        std::string(player) + map + shown +
        R"({"name": "Link", "components": [{"type": "MinimapConnectionManager"}]})";
    const std::string noPlayer = std::string(map) + shown + link;
    // The first scene lacks the renderer too, but only the camera's line is checked for it.
    // Routing is expected to start even without a camera, a renderer or a player.
    const std::vector<std::pair<std::string, Case>> cases{
        {none, {"The minimap camera component was not found in the scene.", true}},
        {noRenderer, {"The minimap renderer was not found in the scene.", true}},
        {noRoute, {"The minimap route display is not set; no route is shown.", false}},
        {noPlayer, {"The minimap camera has no player to follow.", true}},
    };
    for (const auto& [objects, c] : cases) {
        SCOPED_TRACE(c.line);
        // The capture exists before the scene starts, so lines logged while it loads count too,
        // and it is new for each case, so counts do not add up. The second that follows covers the
        // 0.3 s delay.
        LogCapture log(LogLevel::Warning);
        Start("Map", "none", 1080, 2340, false, WriteContent({{"Map", "[" + objects + "]"}}));
        Seconds(1);
        EXPECT_EQ(log.Count(c.line), 1) << log.All();
        auto* route = E().FindObjectOfType<MinimapRoute>();
        // Without a route display there is nothing to start.
        if (route) {
            EXPECT_EQ(route->IsRouting(), c.routing);
        }
    }
}

}  // namespace
}  // namespace furrow::test
