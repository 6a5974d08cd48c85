// Paint through the per-draw property block: one vehicle's paint leaves every other user of the
// same shared material as authored.
#include "render_fixture.h"
#include "shell/color_picker.h"

namespace furrow::test {
namespace {

TEST_F(RenderTest, PaintingOneVehicleLeavesTheOthersOfTheSameMaterial) {
    ColorLoader::Register();
    ColorPicker::Register();
    const Color red{0.8f, 0.1f, 0.1f, 1}, green{0.1f, 0.7f, 0.1f, 1}, blue{0.1f, 0.2f, 0.9f, 1};
    // One material shared by both bodies, as two copies of tractors painted alike share it.
    std::shared_ptr<Material> shared = Mat("Unlit", red);
    Camera* cam = MakeCamera({0, 0, -10}, {});
    auto vehicle = [&](const char* carID, float x) {
        SceneObject* root = engine->CreateObject(std::string("Tractor") + carID);
        MeshRenderer* body = MakeMesh("box", {x, 0, 0}, {2, 2, 2}, shared);
        body->Object().GetTransform().SetParent(&root->GetTransform(), true);
        auto* loader = root->AddComponent<ColorLoader>();
        loader->Colors = {red, green, blue};
        loader->mat = AssetRef<Material>("Unlit:body", shared);
        loader->CarID = carID;
        return root;
    };
    vehicle("2", -2.5f);
    SceneObject* four = vehicle("4", 2.5f);
    engine->Store().SetInt("TruckColor2", 1);
    engine->Store().SetInt("TruckColor4", 8);  // past the palette: stays as authored
    Frame(2);
    EXPECT_TRUE(Near(PixelAt(*cam, {-2.5f, 0, -1}), ToColor32(green), 3))
        << Describe(PixelAt(*cam, {-2.5f, 0, -1}));
    EXPECT_TRUE(Near(PixelAt(*cam, {2.5f, 0, -1}), ToColor32(red), 3))
        << Describe(PixelAt(*cam, {2.5f, 0, -1}));
    EXPECT_EQ(shared->color, red);

    // The garage's button paints the vehicle tagged "Player" (here tractor 4) and only that one.
    four->SetTag("Player");
    engine->Store().SetInt("TruckID", 4);
    auto* picker = engine->CreateObject("Picker")->AddComponent<ColorPicker>();
    picker->Colors = {red, green, blue};
    picker->SetColor(2);
    Frame();
    EXPECT_EQ(engine->Store().GetInt("TruckColor4"), 2);
    EXPECT_TRUE(Near(PixelAt(*cam, {2.5f, 0, -1}), ToColor32(blue), 3))
        << Describe(PixelAt(*cam, {2.5f, 0, -1}));
    EXPECT_TRUE(Near(PixelAt(*cam, {-2.5f, 0, -1}), ToColor32(green), 3))
        << Describe(PixelAt(*cam, {-2.5f, 0, -1}));
    EXPECT_EQ(shared->color, red);
}

}  // namespace
}  // namespace furrow::test
