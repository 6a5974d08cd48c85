// The player's chase settings in a real SQLite store across runs, the settings panel of the
// template, the first second's ignored input, and the auto-focus fit.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tests/cameras/camera_fixture.h"

namespace furrow::test {
namespace {

class CameraSettings : public CameraTest {
protected:
    void StartRun() { Start(StorePath()); }
    // The template's camera as a level has it, the view it tunes included.
    Drivo_Camera* StartedCamera() {
        Drivo_Camera* cam = SpawnCamera(false, true);
        Frames(1);  // first frame: settings read, controls connected
        return cam;
    }
    // A started camera with auto-focus, handed `v`: the fit to it begins.
    Drivo_Camera* FittingTo(vehicle::Vehicle* v) {
        Drivo_Camera* cam = StartedCamera();
        if (!cam) return nullptr;
        cam->TPSAutoFocus = true;
        cam->SetTarget(v);
        return cam;
    }
    static const char* const kKeys[6];
    bool AnyKeyStored() {
        for (const char* k : kKeys)
            if (engine->Store().HasKey(k)) return true;
        return false;
    }
    void Click(const std::string& path) {
        SceneObject* o = engine->ActiveScene().FindPath(path);
        ASSERT_TRUE(o) << path;
        ASSERT_TRUE(o->GetComponent<Button>()->Click()) << path;
    }
};
const char* const CameraSettings::kKeys[6] = {"TPSDistance", "TPSHeight",  "TPSPitch",
                                              "TPSOffsetX",  "TPSOffsetY", "TPSOffsetZ"};

// The template's view: higher, nearer and steeper than the type's own, so the road shows over
// the tractor.
const float kTemplatePitch = 24;
const Vec3 kTemplateOffset{0, 4.5f, 2.5f};

TEST_F(CameraSettings, FirstRunShowsTheTemplatesViewAndWritesNothing) {
    StartRun();
    Drivo_Camera* cam = StartedCamera();
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 12);
    EXPECT_FLOAT_EQ(cam->TPSHeight, 4.7f);
    EXPECT_FLOAT_EQ(cam->TPSPitch, kTemplatePitch);
    EXPECT_EQ(cam->TPSOffset, kTemplateOffset);
    EXPECT_EQ(cam->distanceText->text, "12.0");
    EXPECT_EQ(cam->heightText->text, "4.7");
    EXPECT_EQ(cam->pitchangleText->text, "24.0");
    EXPECT_EQ(cam->offsetXText->text, "0.0");
    EXPECT_EQ(cam->offsetYText->text, "4.5");
    EXPECT_EQ(cam->offsetZText->text, "2.5");
    EXPECT_FLOAT_EQ(cam->distanceSlider->value, 12);
    EXPECT_FLOAT_EQ(cam->pitchAngleSlider->value, kTemplatePitch);
    EXPECT_FALSE(AnyKeyStored());
}

TEST_F(CameraSettings, SliderMovesAreStoredAtOnceAndComeBackNextRun) {
    StartRun();
    Drivo_Camera* cam = StartedCamera();
    ASSERT_TRUE(cam);
    cam->distanceSlider->SetValue(9.24f);
    cam->offsetZSlider->SetValue(-1.5f);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 9.24f);
    EXPECT_EQ(cam->distanceText->text, "9.2");
    EXPECT_EQ(cam->offsetZText->text, "-1.5");
    EXPECT_FLOAT_EQ(engine->Store().GetFloat("TPSDistance"), 9.24f);
    EXPECT_FALSE(engine->Store().HasPending());  // flushed with the move

    StartRun();  // the next run, on the same file
    cam = StartedCamera();
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 9.24f);
    EXPECT_FLOAT_EQ(cam->TPSOffset.z, -1.5f);
    EXPECT_FLOAT_EQ(cam->distanceSlider->value, 9.24f);
    EXPECT_EQ(cam->distanceText->text, "9.2");
}

TEST_F(CameraSettings, StoredValuesAreLimitedToTheirSlidersRanges) {
    struct Case {
        const char* key;
        float stored;
        float Drivo_Camera::*field;  // nullptr: an offset component, by `axis`
        int axis;
        float expected;  // NaN: the starting value
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const Case cases[] = {
        {"TPSDistance", 50, &Drivo_Camera::TPSDistance, 0, 30},
        {"TPSDistance", 1e8f, &Drivo_Camera::TPSDistance, 0, 30},
        {"TPSDistance", -inf, &Drivo_Camera::TPSDistance, 0, 4},
        {"TPSHeight", nan, &Drivo_Camera::TPSHeight, 0, 4.7f},
        {"TPSPitch", 1e30f, &Drivo_Camera::TPSPitch, 0, 60},
        {"TPSOffsetX", -1e30f, nullptr, 0, -5},
        {"TPSOffsetY", inf, nullptr, 1, 5},
        {"TPSOffsetZ", 2.5f, nullptr, 2, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        StartRun();
        engine->Store().DeleteAll();
        engine->Store().SetFloat(c.key, c.stored);
        engine->Store().Flush();
        StartRun();
        Drivo_Camera* cam = StartedCamera();
        ASSERT_TRUE(cam);
        const float got = c.field ? cam->*c.field : cam->TPSOffset[c.axis];
        EXPECT_FLOAT_EQ(got, c.expected);
        // Nothing is written at start-up: the stored value waits for the next slider move.
        EXPECT_FALSE(engine->Store().HasPending());
    }
    // Without its slider the setting is limited to the panel's range all the same.
    StartRun();
    engine->Store().SetFloat("TPSDistance", 1e8f);
    Drivo_Camera* bare = engine->CreateObject("Plain")->AddComponent<Drivo_Camera>();
    Frames(1);
    EXPECT_FLOAT_EQ(bare->TPSDistance, 30);
}

TEST_F(CameraSettings, ResetButtonRestoresTheDefaultsAndForgetsAllSixKeys) {
    StartRun();
    Drivo_Camera* cam = StartedCamera();
    ASSERT_TRUE(cam);
    // Every value moved and stored.
    cam->distanceSlider->SetValue(20);
    cam->heightSlider->SetValue(8);
    cam->pitchAngleSlider->SetValue(30);
    cam->offsetXSlider->SetValue(1);
    cam->offsetYSlider->SetValue(2);
    cam->offsetZSlider->SetValue(3);
    for (const char* k : kKeys) EXPECT_TRUE(engine->Store().HasKey(k)) << k;

    // Through the HUD: open the settings panel, press reset: back to the template's view.
    Click("ChaseCamera/Canvas/Settings");
    Click("ChaseCamera/Canvas/CameraSettings/ResetButton");
    EXPECT_FLOAT_EQ(cam->TPSDistance, 12);
    EXPECT_FLOAT_EQ(cam->TPSHeight, 4.7f);
    EXPECT_FLOAT_EQ(cam->TPSPitch, kTemplatePitch);
    EXPECT_EQ(cam->TPSOffset, kTemplateOffset);
    EXPECT_FLOAT_EQ(cam->heightSlider->value, 4.7f);
    EXPECT_EQ(cam->pitchangleText->text, "24.0");
    EXPECT_EQ(cam->offsetYText->text, "4.5");
    EXPECT_FALSE(AnyKeyStored());

    StartRun();
    EXPECT_FALSE(AnyKeyStored());
    cam = StartedCamera();
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->TPSHeight, 4.7f);
}

TEST_F(CameraSettings, ACameraWithoutControlsStillLoadsItsSettings) {
    engine->Store().SetFloat("TPSHeight", 6);
    SceneObject* o = engine->CreateObject("Plain");
    Drivo_Camera* cam = o->AddComponent<Drivo_Camera>();
    Frames(1);
    EXPECT_FLOAT_EQ(cam->TPSHeight, 6);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 12);
    cam->ResetToDefault();
    EXPECT_FLOAT_EQ(cam->TPSHeight, 4.7f);
    EXPECT_FALSE(engine->Store().HasKey("TPSHeight"));
}

TEST_F(CameraSettings, OrbitAndZoomInputWaitForTheFirstSecond) {
    vehicle::InputManager::SetGamepadSource([] {
        vehicle::GamepadInput pad;
        pad.connected = true;
        pad.orbit = {1, 0};  // right stick held right
        return pad;
    });
    vehicle::Vehicle* v = BareVehicle();
    Drivo_Camera* cam = SpawnCamera();
    ASSERT_TRUE(cam);
    cam->SetTarget(v);
    Run(0.5f);
    cam->zoomIn();
    Run(0.4f);
    EXPECT_EQ(cam->OrbitX(), 0);
    EXPECT_EQ(cam->ZoomCamera(), 1);  // counted
    EXPECT_EQ(cam->ZoomScroll(), 0);  // not shown yet
    Run(0.3f);
    EXPECT_GT(cam->OrbitX(), 5);
    EXPECT_EQ(cam->ZoomScroll(), 1);
}

TEST_F(CameraSettings, AutoFocusFitsDistanceAndHeightToTheBoundsIn3Seconds) {
    StartRun();
    vehicle::Vehicle* v = BareVehicle({}, Quat::Identity(), false, {2.5f, 1, 1});
    Drivo_Camera* cam = FittingTo(v);
    ASSERT_TRUE(cam);  // starts the fit to the vehicle alone
    Run(0.5f);
    EXPECT_GT(cam->TPSDistance, 7.5f);
    EXPECT_LT(cam->TPSDistance, 11);
    Run(2.6f);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 7);
    EXPECT_FLOAT_EQ(cam->TPSHeight, 1.625f);
    // The sliders and labels show the fitted values in use; the store keeps none of them.
    EXPECT_FLOAT_EQ(cam->distanceSlider->value, 7);
    EXPECT_EQ(cam->heightText->text, "1.6");
    EXPECT_FALSE(AnyKeyStored());

    // A trailer hitched: the package passes trailer and tractor, whose measures add up.
    vehicle::Vehicle* trailer = BareVehicle({0, 0, -4}, Quat::Identity(), false, {1, 1, 1.5f});
    vehicle::CameraInterface* package = cam;
    package->AutoFocus({&trailer->GetTransform(), &v->GetTransform()});
    Run(3.1f);
    EXPECT_FLOAT_EQ(cam->TPSDistance, (2.5f + 1.5f) * 2.8f);
    EXPECT_FLOAT_EQ(cam->TPSHeight, (2.5f + 1.5f) * 0.65f);
}

// A distance or height the player stored is the one used: auto-focus fits only the others, at
// the start and when a trailer hitches, and the labels show what is used. Reset hands both
// back to the fit.
TEST_F(CameraSettings, AutoFocusLeavesAStoredDistanceOrHeightAlone) {
    struct Case {
        const char* name;
        bool storeDistance, storeHeight;
    };
    const Case cases[] = {
        {"nothing stored", false, false},
        {"distance stored", true, false},
        {"height stored", false, true},
        {"both stored", true, true},
    };
    const float fitDistance = 2.5f * 2.8f, fitHeight = 2.5f * 0.65f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartRun();
        if (c.storeDistance) engine->Store().SetFloat("TPSDistance", 20);
        if (c.storeHeight) engine->Store().SetFloat("TPSHeight", 9);
        vehicle::Vehicle* v = BareVehicle({}, Quat::Identity(), false, {2.5f, 1, 1});
        Drivo_Camera* cam = FittingTo(v);
        ASSERT_TRUE(cam);
        Run(3.1f);
        const float distance = c.storeDistance ? 20 : fitDistance;
        const float height = c.storeHeight ? 9 : fitHeight;
        EXPECT_FLOAT_EQ(cam->TPSDistance, distance);
        EXPECT_FLOAT_EQ(cam->TPSHeight, height);
        EXPECT_FLOAT_EQ(cam->distanceSlider->value, distance);
        EXPECT_FLOAT_EQ(cam->heightSlider->value, height);
        char shown[16];
        std::snprintf(shown, sizeof shown, "%.1f", static_cast<double>(distance));
        EXPECT_EQ(cam->distanceText->text, shown);
        EXPECT_EQ(engine->Store().HasKey("TPSDistance"), c.storeDistance);
        EXPECT_EQ(engine->Store().HasKey("TPSHeight"), c.storeHeight);

        // A trailer hitched: the same rule for the fit to both.
        vehicle::Vehicle* trailer = BareVehicle({0, 0, -4}, Quat::Identity(), false, {1, 1, 1.5f});
        static_cast<vehicle::CameraInterface*>(cam)->AutoFocus(
            {&trailer->GetTransform(), &v->GetTransform()});
        Run(3.1f);
        EXPECT_FLOAT_EQ(cam->TPSDistance, c.storeDistance ? 20 : 4 * 2.8f);
        EXPECT_FLOAT_EQ(cam->TPSHeight, c.storeHeight ? 9 : 4 * 0.65f);

        // Reset: nothing stored, so the view is the fit to what is followed.
        cam->ResetToDefault();
        EXPECT_FLOAT_EQ(cam->TPSDistance, 4 * 2.8f);
        EXPECT_FLOAT_EQ(cam->TPSHeight, 4 * 0.65f);
        EXPECT_FALSE(AnyKeyStored());
    }
}

TEST_F(CameraSettings, ASliderMovedDuringTheFitKeepsItsValue) {
    StartRun();
    vehicle::Vehicle* v = BareVehicle({}, Quat::Identity(), false, {2.5f, 1, 1});
    Drivo_Camera* cam = FittingTo(v);
    ASSERT_TRUE(cam);
    Run(1);
    cam->distanceSlider->SetValue(15);
    Run(2.5f);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 15);
    EXPECT_EQ(cam->distanceText->text, "15.0");
    EXPECT_FLOAT_EQ(cam->TPSHeight, 2.5f * 0.65f);
}

}  // namespace
}  // namespace furrow::test

namespace furrow::test {
namespace {

// The level itself with an extreme stored setting: it runs at its pace and the view stays by the
// tractor (a view thrown 1e8 away used to send its occlusion line across the whole terrain).
TEST(CameraStoredExtremes, TheLevelRunsAndTheViewStaysByTheTractor) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<const char*, float> cases[] = {
        {"TPSDistance", 1e8f},  {"TPSDistance", inf},  {"TPSOffsetX", 1e30f},
        {"TPSOffsetZ", -1e30f}, {"TPSHeight", -1e30f}, {"TPSPitch", std::nanf("")},
        {"TPSOffsetY", -inf},
    };
    for (auto [key, value] : cases) {
        SCOPED_TRACE(std::string(key) + " = " + std::to_string(value));
        Game game{GameConfig{}};
        Engine& e = game.GetEngine();
        e.Store().SetFloat(key, value);
        ASSERT_TRUE(game.Start("MainLevel"));
        auto start = std::chrono::steady_clock::now();
        float farthest = 0;
        for (int i = 0; i < 120; ++i) {
            game.Frame(1.0f / 60);
            SceneObject* player = e.FindWithTag("Player");
            SceneObject* cam = e.ActiveScene().FindPath("ChaseCamera");
            ASSERT_TRUE(player && cam);
            const Vec3 p = cam->GetTransform().Position();
            ASSERT_TRUE(IsFinite(p));
            farthest = std::max(farthest, Distance(p, player->GetTransform().Position()));
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 20);
        EXPECT_LT(farthest, 60);
    }
}

}  // namespace
}  // namespace furrow::test
