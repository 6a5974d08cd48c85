// A stored wire drawn by the power-line renderer crosses the sky where its sag curve lies.
#include "tests/engine/render/render_fixture.h"
#include "world/powerlines_renderer.h"
#include "world/wire.h"
#include "world/world_types.h"

namespace furrow::test {
namespace {

TEST_F(RenderTest, AWireCrossesTheSkyAlongItsSagCurve) {
    RegisterWorldTypes();
    Camera* cam = MakeCamera({0, 2, 0}, {0, 0, 0}, {0.3f, 0.55f, 0.9f, 1});
    Wire wire;
    wire.radius = 0.25f;
    wire.h = 2;
    wire.segments = 16;
    wire.UpdateBase();
    const Vec3 a{-15, 6, 20}, b{15, 6, 20};
    SceneObject* o = engine->CreateObject("Wires");
    auto* r = o->AddComponent<PowerlinesRenderer>();
    r->meshGroups = {MeshGroup{{wire.GenerateMesh(a, b)}}};
    r->materials = {Mat("Unlit", {0.05f, 0.05f, 0.05f, 1})};
    r->materialIndex = {0};
    r->meshCount = 1;
    Frame(2);
    // The darkest pixel near a point of the curve, and the sky a few pixels above and below.
    auto darkest = [&](Vec3 world) {
        Vec3 s = cam->WorldToScreenPoint(world);
        int best = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                best = std::min(
                    best, Luma(Pixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy)));
        return best;
    };
    for (float t : {0.25f, 0.5f, 0.7f}) {
        Vec3 p = Wire::Sag(a, b, wire.h, t);
        EXPECT_LT(darkest(p), 40) << "on the wire at t = " << t;
        EXPECT_GT(darkest(p + Vec3{0, 1.2f, 0}), 100) << "sky above, t = " << t;
        EXPECT_GT(darkest(p - Vec3{0, 1.2f, 0}), 100) << "sky below, t = " << t;
    }
    // The chord itself is sky at the middle: the wire hangs h/2 below it.
    EXPECT_GT(darkest({0, 6, 20}), 100);
    r->Clear();
    Frame();
    EXPECT_GT(darkest(Wire::Sag(a, b, wire.h, 0.5f)), 100) << "cleared: nothing drawn";
}

}  // namespace
}  // namespace furrow::test
