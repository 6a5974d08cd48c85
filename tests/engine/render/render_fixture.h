// An engine with the render types, a GL renderer on one offscreen context shared by the whole
// test program, and helpers to build small scenes in code and read pixels back.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/core_types.h"
#include "core/engine.h"
#include "core/mesh.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_types.h"

namespace furrow::test {

// Registration and context creation run on the first call only, and the statics outlive each
// test's engine and renderer. A failed Create is not reported here; Start checks IsValid and shows
// the error.
inline OffscreenContext& SharedContext() {
    static OffscreenContext context;
    static bool once = [] {
        RegisterCoreTypes();
        RegisterRenderTypes();
        RegisterMeshBuilders();
        return context.Create();
    }();
    (void)once;
    return context;
}

// The weights add up to 1000, so the result stays within 0..255: white gives 255, pure red 76245 /
// 1000 = 76.
inline int Luma(Color32 c) {
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}
// Alpha is left out of the comparison, and a difference of exactly `tolerance` still counts as
// near.
inline bool Near(Color32 a, Color32 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
// Pixels of two images of one size that differ by more than `tolerance` in a channel.
inline size_t DifferingPixels(const PixelImage& a, const PixelImage& b, int tolerance) {
    size_t differing = 0;
    // Only pixels present in both images are compared, so a difference in size does not show in
    // the count.
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        if (!Near(a.pixels[i], b.pixels[i], tolerance)) ++differing;
    return differing;
}
inline std::string Describe(Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

// Counts the will-render hooks its object hears.
class WillRenderCounter : public Script {
public:
    int calls = 0;
    // The camera is ignored, so draws for several cameras add up in one count.
    void OnWillRender(Camera&) override { ++calls; }
};

class RenderTest : public ::testing::Test {
public:
    void SetUp() override { Start(200, 100); }
    void TearDown() override {
        // The renderer is detached before it is destroyed and goes before the engine it was built
        // on. The engine is null if Start stopped at its context check.
        if (engine) engine->SetRenderer(nullptr);
        renderer.reset();
        engine.reset();
        // These settings are static and outlive the engine, so without the resets one test's
        // changes would reach the next.
        Camera::invertCulling = false;
        RenderSettings::Reset();
        QualitySettings::SetQualityLevel(3);
    }

    // (Re)creates the engine and renderer with a render resolution of w × h.
    void Start(int w, int h, const std::string& contentDir = FURROW_CONTENT_DIR) {
        // A failed assertion returns from Start only. When SetUp made the call, GoogleTest then
        // skips the test body.
        ASSERT_TRUE(SharedContext().IsValid()) << SharedContext().Error();
        if (engine) engine->SetRenderer(nullptr);
        renderer.reset();
        engine.reset();
        EngineOptions options;
        options.contentDir = contentDir;
        options.screenWidth = w;
        options.screenHeight = h;
        engine = std::make_unique<Engine>(options, nullptr);
        renderer = std::make_unique<GlRenderer>(*engine);
        ASSERT_TRUE(renderer->IsReady()) << renderer->Error();
        engine->SetRenderer(renderer.get());
        RenderSettings::Reset();
        // Ambient 0.2 comes out as 51 of 255 on a white lit surface, a level the lighting tests
        // count on.
        RenderSettings::ambientLight = {0.2f, 0.2f, 0.2f, 1};
    }

    // Steps the engine by a fixed 1/60 s and reads back only the last frame. Pixel and PixelAt
    // look at that copy, so a change to the scene shows in them only after another call.
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->RunFrame(1.0f / 60);
        frame = renderer->ReadFrame();
    }
    // y counts upwards from the bottom row.
    Color32 Pixel(int x, int y) const { return frame.At(x, y); }
    Color32 PixelAt(const Camera& cam, Vec3 world) const {
        // The screen position is cut down to a whole pixel; the point must lie inside the camera's
        // view.
        Vec3 s = cam.WorldToScreenPoint(world);
        return frame.At(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    Camera* MakeCamera(Vec3 position, Vec3 euler, Color background = {0, 0, 0, 1}) {
        SceneObject* o = engine->CreateObject("Camera");
        o->GetTransform().SetPosition(position);
        o->GetTransform().SetEulerAngles(euler);
        Camera* c = o->AddComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        return c;
    }
    Light* MakeSun(Vec3 euler, LightShadows shadows = LightShadows::None) {
        SceneObject* o = engine->CreateObject("Sun");
        o->GetTransform().SetEulerAngles(euler);
        Light* l = o->AddComponent<Light>();
        l->shadows = shadows;
        return l;
    }
    MeshRenderer* MakeMesh(const std::string& meshName, Vec3 position, Vec3 scale,
                           std::shared_ptr<Material> material, Vec3 euler = {}) {
        SceneObject* o = engine->CreateObject(meshName);
        o->GetTransform().SetPosition(position);
        o->GetTransform().SetEulerAngles(euler);
        o->GetTransform().SetLocalScale(scale);
        MeshFilter* f = o->AddComponent<MeshFilter>();
        f->sharedMesh = MeshLibrary::Build(meshName);
        MeshRenderer* r = o->AddComponent<MeshRenderer>();
        r->SetMaterial(std::move(material));
        return r;
    }
    static std::shared_ptr<Material> Mat(const std::string& shader, Color c) {
        return std::make_shared<Material>(shader, c);
    }

    // The engine is declared before the renderer, so default destruction also removes the renderer
    // first.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<GlRenderer> renderer;
    PixelImage frame;
};

}  // namespace furrow::test
