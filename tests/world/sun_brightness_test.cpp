// The sun's brightness slider in the garage settings and the level's pause panel, on the real
// scenes and a real store file: stored only when the slider moves, flushed at once, read back
// (clamped to the slider's range) after a restart.
#include <map>
#include <string>

#include "core/prefs.h"
#include "core/store_keys.h"
#include "core/ui.h"
#include "engine/render/light.h"
#include "engine/storage/sqlite_prefs.h"
#include "tests/shell/shell_fixture.h"

namespace furrow::test {
namespace {

constexpr char kGarageSlider[] = "Canvas/SettingsPanel/SunBrightness/Slider";
constexpr char kPauseSlider[] = "HUD/PauseMenu/SunBrightness/Slider";

class SunBrightnessTest : public ShellTest {
protected:
    template <class T>
    T* In(const std::string& path) {
        SceneObject* o = At(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // What another process would find in the store file now.
    std::map<std::string, PrefValue> OnDisk() const {
        return Prefs(OpenSqlitePrefs(StorePath())).All();
    }
};

TEST_F(SunBrightnessTest, StoredOnlyAfterTheSliderMovesAndKeptAcrossARestart) {
    Start("Garage");
    Frames(2);
    Light* sun = In<Light>("Sun");
    Slider* slider = In<Slider>(kGarageSlider);
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->minValue, 0.3f);
    EXPECT_FLOAT_EQ(slider->maxValue, 1.6f);
    EXPECT_FLOAT_EQ(slider->Value(), sun->intensity) << "nothing stored: the light's own";
    E().Store().Flush();
    EXPECT_EQ(OnDisk().count(keys::kDirectionalLightBrightness), 0u);

    slider->SetValue(0.4f);
    EXPECT_FLOAT_EQ(sun->intensity, 0.4f);
    EXPECT_EQ(OnDisk()[keys::kDirectionalLightBrightness], PrefValue(0.4f)) << "flushed at once";

    // In the level the pause panel's slider shows it; a change made there survives too.
    Start("MainLevel");
    Frames(2);
    EXPECT_FLOAT_EQ(In<Light>("Sun")->intensity, 0.4f);
    Slider* pause = In<Slider>(kPauseSlider);
    ASSERT_NE(pause, nullptr);
    EXPECT_FLOAT_EQ(pause->Value(), 0.4f);
    pause->SetValue(1.3f);
    EXPECT_FLOAT_EQ(In<Light>("Sun")->intensity, 1.3f);
    EXPECT_EQ(OnDisk()[keys::kDirectionalLightBrightness], PrefValue(1.3f));

    Start("Garage");
    Frames(2);
    EXPECT_FLOAT_EQ(In<Light>("Sun")->intensity, 1.3f);
    EXPECT_FLOAT_EQ(In<Slider>(kGarageSlider)->Value(), 1.3f);
}

TEST_F(SunBrightnessTest, AStoredValueOutsideTheSliderIsClampedWhenReadBack) {
    for (float stored : {9.0f, -3.0f}) {
        game_.reset();
        {
            Prefs prefs(OpenSqlitePrefs(StorePath()));
            prefs.SetFloat(keys::kDirectionalLightBrightness, stored);
            ASSERT_TRUE(prefs.Flush());
        }
        Start("Garage");
        Frames(2);
        float want = stored > 1 ? 1.6f : 0.3f;
        EXPECT_FLOAT_EQ(In<Slider>(kGarageSlider)->Value(), want) << stored;
        EXPECT_FLOAT_EQ(In<Light>("Sun")->intensity, want) << stored;
    }
}

}  // namespace
}  // namespace furrow::test
