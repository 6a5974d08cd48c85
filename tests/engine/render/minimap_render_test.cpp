// The minimap as a player sees it: the map camera's picture in a round HUD image, with the
// player's arrow at its centre and the route line along the road.
#include "core/ui.h"
#include "packages/minimap/minimap_camera.h"
#include "packages/minimap/minimap_renderer.h"
#include "packages/minimap/minimap_route.h"
#include "packages/minimap/minimap_types.h"
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

using minimap::MinimapCamera;
using minimap::MinimapRenderer;
using minimap::MinimapRoute;

const Color32 kRoad{156, 132, 98, 255};

class MinimapRenderTest : public RenderTest {
public:
    void SetUp() override {
        RenderTest::SetUp();
        minimap::RegisterMinimapTypes();
        Start(400, 400);
        // A road 7 m wide along z, the player on it facing along it.
        MakeMesh("plane", {0, 0, 0}, {0.7f, 1, 8}, Mat("Unlit", ToColor(kRoad)));
        player = engine->CreateObject("Tractor");
        player->SetTag("Player");
        SceneObject* goal = engine->CreateObject("Goal");
        goal->GetTransform().SetPosition({0, 0, 30});

        SceneObject* rig = engine->CreateObject("Minimap");
        map = rig->AddComponent<MinimapCamera>();
        map->zoom = 20;  // 40 m across 200 pixels: 5 pixels a metre
        map->backgroundColor = {0.2f, 0.5f, 0.2f, 1};
        route = rig->AddComponent<MinimapRoute>();
        route->destination = Ref<SceneObject>(goal);
        route->StartRoute();

        SceneObject* canvas = engine->CreateObject("Canvas");
        canvas->AddComponent<Canvas>()->referenceResolution = {400, 400};
        SceneObject* shown = engine->CreateObject("Map", &canvas->GetTransform());
        shown->AddComponent<UIRect>()->sizeDelta = {200, 200};
        Image* image = shown->AddComponent<Image>();
        image->sprite = "circle";
        shown->AddComponent<MinimapRenderer>()->SetCamera(map);
    }
    Color32 Line() const { return ToColor32(route->lineColor); }
    // The map's pixel `right`, `up` metres from the player as the map shows it.
    Color32 MapPixel(float right, float up) const { return Pixel(200 + right * 5, 200 + up * 5); }

    SceneObject* player = nullptr;
    MinimapCamera* map = nullptr;
    MinimapRoute* route = nullptr;
};

TEST_F(MinimapRenderTest, ShowsTheArrowAndTheRouteAlongTheRoad) {
    Frame(2);
    EXPECT_TRUE(Near(MapPixel(0, 0.4f), ToColor32(map->arrowColor), 12))
        << Describe(MapPixel(0, 0.4f));
    EXPECT_TRUE(Near(MapPixel(0, 10), Line(), 12)) << Describe(MapPixel(0, 10));
    // Beside the line the road shows, beyond it the ground; behind the player no line.
    EXPECT_TRUE(Near(MapPixel(2.5f, 10), kRoad, 12)) << Describe(MapPixel(2.5f, 10));
    EXPECT_TRUE(Near(MapPixel(0, -10), kRoad, 12)) << Describe(MapPixel(0, -10));
    EXPECT_TRUE(Near(MapPixel(8, 10), ToColor32(map->backgroundColor), 12))
        << Describe(MapPixel(8, 10));
    // Outside the round frame the map is cut off.
    EXPECT_TRUE(Near(Pixel(110, 110), {0, 0, 0, 255}, 12)) << Describe(Pixel(110, 110));
}

TEST_F(MinimapRenderTest, HeadingUpTurnsTheMapNorthUpKeepsIt) {
    player->GetTransform().SetEulerAngles({0, 90, 0});  // facing +x, the road to its left
    Frame(2);
    EXPECT_TRUE(Near(MapPixel(-10, 0), Line(), 12)) << Describe(MapPixel(-10, 0));
    map->headingUp = false;
    Frame(2);
    EXPECT_TRUE(Near(MapPixel(0, 10), Line(), 12)) << Describe(MapPixel(0, 10));
    EXPECT_TRUE(Near(MapPixel(-10, 0), ToColor32(map->backgroundColor), 12))
        << Describe(MapPixel(-10, 0));
}

}  // namespace
}  // namespace furrow::test
