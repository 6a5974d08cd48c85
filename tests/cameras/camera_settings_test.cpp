// The player's chase settings in a real SQLite store across runs, the settings panel of the
// template, the first second's ignored input, and the auto-focus fit.
#include "tests/cameras/camera_fixture.h"

namespace furrow::test {
namespace {

class CameraSettings : public CameraTest {
protected:
    void StartRun() { Start(TempDir() + "/prefs.sqlite"); }
    Drivo_Camera* StartedCamera() {
        Drivo_Camera* cam = SpawnCamera();
        Frames(1);  // first frame: settings read, controls connected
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
const char* const CameraSettings::kKeys[6] = {"TPSDistance", "TPSHeight", "TPSPitch", "TPSOffsetX", "TPSOffsetY", "TPSOffsetZ"};

TEST_F(CameraSettings, FirstRunShowsTheDefaultsAndWritesNothing) {
    StartRun();
    Drivo_Camera* cam = StartedCamera();
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 12);
    EXPECT_FLOAT_EQ(cam->TPSHeight, 4.7f);
    EXPECT_FLOAT_EQ(cam->TPSPitch, 16.6f);
    EXPECT_EQ(cam->TPSOffset, Vec3());
    EXPECT_EQ(cam->distanceText->text, "12.0");
    EXPECT_EQ(cam->heightText->text, "4.7");
    EXPECT_EQ(cam->pitchangleText->text, "16.6");
    EXPECT_EQ(cam->offsetXText->text, "0.0");
    EXPECT_EQ(cam->offsetYText->text, "0.0");
    EXPECT_EQ(cam->offsetZText->text, "0.0");
    EXPECT_FLOAT_EQ(cam->distanceSlider->value, 12);
    EXPECT_FLOAT_EQ(cam->pitchAngleSlider->value, 16.6f);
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

    // A stored value outside the slider's range: the slider shows its limit, the field keeps
    // the stored value until the slider is moved.
    engine->Store().SetFloat("TPSDistance", 50);
    engine->Store().Flush();
    StartRun();
    cam = StartedCamera();
    ASSERT_TRUE(cam);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 50);
    EXPECT_FLOAT_EQ(cam->distanceSlider->value, cam->distanceSlider->maxValue);
    EXPECT_LT(cam->distanceSlider->maxValue, 50);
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

    // Through the HUD: open the settings panel, press reset.
    Click("ChaseCamera/Canvas/Settings");
    Click("ChaseCamera/Canvas/CameraSettings/ResetButton");
    EXPECT_FLOAT_EQ(cam->TPSDistance, 12);
    EXPECT_FLOAT_EQ(cam->TPSHeight, 4.7f);
    EXPECT_FLOAT_EQ(cam->TPSPitch, 16.6f);
    EXPECT_EQ(cam->TPSOffset, Vec3());
    EXPECT_FLOAT_EQ(cam->heightSlider->value, 4.7f);
    EXPECT_EQ(cam->pitchangleText->text, "16.6");
    EXPECT_EQ(cam->offsetYText->text, "0.0");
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
    Drivo_InputManager::SetGamepadSource([] {
        Drivo_GamepadInput pad;
        pad.connected = true;
        pad.orbit = {1, 0};  // right stick held right
        return pad;
    });
    Drivo_Vehicle* v = BareVehicle();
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
    Drivo_Vehicle* v = BareVehicle({}, Quat::Identity(), false, {2.5f, 1, 1});
    Drivo_Camera* cam = StartedCamera();
    ASSERT_TRUE(cam);
    cam->TPSAutoFocus = true;
    cam->SetTarget(v);  // starts the fit to the vehicle alone
    Run(0.5f);
    EXPECT_GT(cam->TPSDistance, 7.5f);
    EXPECT_LT(cam->TPSDistance, 11);
    Run(2.6f);
    EXPECT_FLOAT_EQ(cam->TPSDistance, 7);
    EXPECT_FLOAT_EQ(cam->TPSHeight, 1.625f);
    // Neither the sliders nor the store take the fitted values.
    EXPECT_FLOAT_EQ(cam->distanceSlider->value, 12);
    EXPECT_FALSE(AnyKeyStored());

    // A trailer hitched: the package passes trailer and tractor, whose measures add up.
    Drivo_Vehicle* trailer = BareVehicle({0, 0, -4}, Quat::Identity(), false, {1, 1, 1.5f});
    Drivo_CameraInterface* package = cam;
    package->AutoFocus({&trailer->GetTransform(), &v->GetTransform()});
    Run(3.1f);
    EXPECT_FLOAT_EQ(cam->TPSDistance, (2.5f + 1.5f) * 2.8f);
    EXPECT_FLOAT_EQ(cam->TPSHeight, (2.5f + 1.5f) * 0.65f);
}

}  // namespace
}  // namespace furrow::test
