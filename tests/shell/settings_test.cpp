/*
 * Checks that a choice made in the settings panel, or a key written straight to the store, reaches
 * the running engine and is still in force at a later start. A test sets a control or a key, then
 * runs frames or calls Restart, which starts a new game on the same store file. The mixer and the
 * quality level are static state that outlives a game, so tests first move them away from the
 * expected value to prove that the store supplied the result.
 */
#include "shell/settings.h"
#include "core/engine.h"
#include "core/ui.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/terrain.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/quality_settings.h"
#include "engine/render/terrain_renderer.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

class SettingsTest : public ShellTest {
protected:
    // Volumes and the quality level belong to the process, not to game_, so they are put back here
    // or the next test would inherit them.
    void TearDown() override {
        AudioMixer& mixer = AudioMixer::Get();
        mixer.SetMasterVolume(1);
        mixer.SetGroupVolume(AudioGroup::Music, 1);
        mixer.SetGroupVolume(AudioGroup::Effects, 1);
        QualitySettings::SetQualityLevel(3);
        ShellTest::TearDown();
    }
    // The garage as the player leaves it: the value written through the store, then a restart
    // into `scene` with the renderer back at its own default level.
    void Restart(const std::string& scene) {
        // The order matters: pending values reach the file while the old game still owns the
        // store, and the level is reset once that game is gone but before the next one is built.
        // Start then reads the stored values against a known level of 3.
        E().Store().Flush();
        game_.reset();
        QualitySettings::SetQualityLevel(3);
        Start(scene);
        Frames(2);
    }
    template <class T>
    T* In(const std::string& path) {
        // A path that finds no object gives null, so a test can assert on the pointer before using
        // it.
        SceneObject* o = At(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    void OpenSettings() {
        At("Canvas/SettingsPanel")->SetActive(true);
        Frames(2);
    }
    // The trailing slash lets a control's path follow directly. It is a plain char pointer, so
    // callers wrap it in std::string before adding a literal.
    const char* kPanel = "Canvas/SettingsPanel/";
};

TEST_F(SettingsTest, StoredQualityIsAppliedAtEverySceneStartAfterARestart) {
    struct Case {
        int quality;
        // The distances expected on the camera and the terrain. None of the cases uses level 3,
        // the one Restart sets, so a stored quality that was ignored could not pass.
        float far;
        float trees, billboards, details;
    } cases[] = {{0, 100, 0, 0, 0}, {1, 150, 50, 0, 20}, {5, 600, 400, 70, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        RemoveStore();
        Start("Garage");
        E().Store().SetInt("Quality", c.quality);
        Restart("Garage");
        EXPECT_EQ(QualitySettings::GetQualityLevel(), c.quality);
        EXPECT_FLOAT_EQ(In<Camera>("Camera-4-Orbit")->farClip, c.far);

        // Nothing is stored again here: the second scene must find the same value after another
        // restart has set the level back to 3.
        Restart("MainLevel");
        EXPECT_EQ(QualitySettings::GetQualityLevel(), c.quality);
        EXPECT_FLOAT_EQ(Camera::Main()->farClip, c.far);
        // The drawn terrain gets the table's distances as they are, not scaled again.
        auto* drawn = In<TerrainRenderer>("Terrain");
        ASSERT_NE(drawn, nullptr);
        EXPECT_FLOAT_EQ(drawn->treeDistance, c.trees);
        EXPECT_FLOAT_EQ(drawn->treeBillboardDistance, c.billboards);
        EXPECT_FLOAT_EQ(drawn->detailObjectDistance, c.details);
        EXPECT_FLOAT_EQ(In<Terrain>("Terrain")->heightmapPixelError,
                        QualityRowFor(c.quality)->pixelError);
    }
}

TEST_F(SettingsTest, AQualityOutsideTheTableChangesNothing) {
    Start("Garage");
    QualitySettings::SetQualityLevel(2);
    // -1 and 6 lie just outside the two ends of the table, 1000 far outside. The level was set to
    // 2, not 3, so a fall back to the default would show as a change.
    for (int stored : {-1, 6, 1000}) {
        E().Store().SetInt("Quality", stored);
        ApplyStoredQuality();
        EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
        EXPECT_EQ(QualityRowFor(stored), nullptr);
    }
}

TEST_F(SettingsTest, ResolutionStepsScaleTheNativeSizeAtTheEndOfTheFrame) {
    Start("Garage", "none", 1080, 2340);
    OpenSettings();
    auto* drop = In<Dropdown>(std::string(kPanel) + "Resolution/Dropdown");
    ASSERT_NE(drop, nullptr);
    // Nothing has been stored yet, so the dropdown shows its last step, the full native size.
    EXPECT_EQ(drop->value, 3);
    struct Case {
        // Steps are 0.3, 0.5, 0.7 and 1 of the native size: 1080 x 0.3 = 324 and 2340 x 0.3 = 702.
        // Step 1 after step 0 gives 540, not half of 324, so the scale is taken from the native
        // size and not from the current one.
        int step, w, h;
    } cases[] = {{0, 324, 702}, {1, 540, 1170}, {2, 756, 1638}, {3, 1080, 2340}};
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        drop->SetValue(c.step);
        // The new size is expected only after a frame has run, and by then the choice must be
        // flushed as well.
        Frames(1);
        EXPECT_EQ(Screen::Width(), c.w);
        EXPECT_EQ(Screen::Height(), c.h);
        EXPECT_EQ(E().Store().GetInt("ResQuality"), c.step);
        EXPECT_FALSE(E().Store().HasPending());
    }
}

// Back pressed in the frame the resolution was chosen, or the panel's scene going away, still
// keeps the choice.
TEST_F(SettingsTest, AResolutionChosenAsThePanelClosesIsKept) {
    Start("Garage", "none", 1080, 2340);
    OpenSettings();
    // No frame runs between the choice and the closing, so the resolution is still waiting to be
    // applied when the panel goes inactive.
    In<Dropdown>(std::string(kPanel) + "Resolution/Dropdown")->SetValue(1);
    At("Canvas/SettingsPanel")->SetActive(false);
    Frames(1);
    EXPECT_EQ(E().Store().GetInt("ResQuality"), 1);
    EXPECT_EQ(Screen::Width(), 540);
    OpenSettings();
    In<Dropdown>(std::string(kPanel) + "Resolution/Dropdown")->SetValue(0);
    // Same race with a scene change in place of the closing. The result is 324, which is 0.3 of
    // 1080, so the 540 now on screen did not become the new base.
    E().LoadScene("Garage");
    Frames(2);
    EXPECT_EQ(E().Store().GetInt("ResQuality"), 0);
    EXPECT_EQ(Screen::Width(), 324);
}

TEST_F(SettingsTest, OpeningThePanelReappliesTheStoredChoicesEveryTime) {
    Start("Garage", "none", 1080, 2340);
    E().Store().SetInt("Quality", 4);
    E().Store().SetInt("ResQuality", 1);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        // Wrong values are set before each visit, so the opening itself has to bring back level 4
        // and half of 1080. The second visit shows that this is not done on the first opening
        // only.
        QualitySettings::SetQualityLevel(0);
        Screen::SetResolution(100, 100, true);
        OpenSettings();
        EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);
        EXPECT_EQ(In<Dropdown>(std::string(kPanel) + "Quality/Dropdown")->value, 4);
        EXPECT_EQ(Screen::Width(), 540);
        At("Canvas/SettingsPanel")->SetActive(false);
        Frames(1);
    }
    // The quality dropdown stores and applies a new choice at once.
    In<Dropdown>(std::string(kPanel) + "Quality/Dropdown")->SetValue(1);
    // Checked without running a frame, unlike the resolution, which waits for the end of one.
    EXPECT_EQ(E().Store().GetInt("Quality"), 1);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
}

TEST_F(SettingsTest, SceneryGroupsFollowTheQualityRow) {
    // Poles and Wires are authored active and World inactive. The row for quality 9 expects
    // exactly that mix, so a loader that switched everything on or off for an unknown quality
    // would fail.
    std::string content = WriteContent({{"Scene", R"([
        {"name": "Loader", "components": [{"type": "SettingsLoader1", "fields": {"poles": "Poles", "wires": "Wires", "World": "World"}}]},
        {"name": "Poles"}, {"name": "Wires"}, {"name": "World", "active": false}])"}});
    struct Case {
        int quality;
        bool poles, wires, world;
    } cases[] = {{0, false, false, false},
                 {3, false, false, true},
                 {4, true, false, true},
                 {5, true, true, true},
                 {9, true, true, false}};  // outside the table: left as authored
    for (const Case& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        // This first start only provides a store to write to. The second one uses the same file,
        // and its loader sees the new quality as the scene starts.
        Start("Scene", "none", 1080, 2340, false, content);
        E().Store().SetInt("Quality", c.quality);
        Start("Scene", "none", 1080, 2340, false, content);  // read where the scene starts
        Frames(1);
        EXPECT_EQ(Active("Poles"), c.poles);
        EXPECT_EQ(Active("Wires"), c.wires);
        EXPECT_EQ(Active("World"), c.world);
    }
}

TEST_F(SettingsTest, ShadowChoiceIsStoredAndSurvivesTheNextScene) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        Start("Garage");
        Frames(1);
        OpenSettings();
        auto* toggle = In<Toggle>(std::string(kPanel) + "Shadows/Toggle");
        // Setting the opposite first makes the next call a real change, whichever state the toggle
        // was in.
        toggle->SetIsOn(!on);
        toggle->SetIsOn(on);
        LightShadows want = on ? LightShadows::Soft : LightShadows::None;
        EXPECT_EQ(In<Light>("Sun")->shadows, want);
        Restart("MainLevel");
        EXPECT_EQ(In<Light>("Sun")->shadows, want);
        Restart("Garage");
        EXPECT_EQ(In<Light>("Sun")->shadows, want);
        // Read without opening the panel after the restart, so the toggle must already match the
        // stored choice.
        EXPECT_EQ(In<Toggle>(std::string(kPanel) + "Shadows/Toggle")->isOn, on);
    }
}

TEST_F(SettingsTest, VolumesAndFullScreenAreStoredAndAppliedAfterARestart) {
    Start("Garage");
    OpenSettings();
    // Three different values, so a slider wired to the wrong group would be noticed.
    In<Slider>(std::string(kPanel) + "MasterVolume/Slider")->SetValue(0.5f);
    In<Slider>(std::string(kPanel) + "MusicVolume/Slider")->SetValue(0.25f);
    In<Slider>(std::string(kPanel) + "EffectsVolume/Slider")->SetValue(0.75f);
    In<Toggle>(std::string(kPanel) + "FullScreen/Toggle")->SetIsOn(true);
    In<Toggle>(std::string(kPanel) + "FullScreen/Toggle")->SetIsOn(false);
    EXPECT_FALSE(Screen::FullScreen());
    EXPECT_FLOAT_EQ(AudioMixer::Get().MasterVolume(), 0.5f);

    // The mixer keeps its volumes across a restart. Without this reset the checks below would pass
    // even if nothing had been stored.
    AudioMixer::Get().SetMasterVolume(1);
    AudioMixer::Get().SetGroupVolume(AudioGroup::Music, 1);
    AudioMixer::Get().SetGroupVolume(AudioGroup::Effects, 1);
    Restart("Garage");
    EXPECT_FALSE(Screen::FullScreen());
    EXPECT_FLOAT_EQ(AudioMixer::Get().MasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(AudioMixer::Get().GroupVolume(AudioGroup::Music), 0.25f);
    EXPECT_FLOAT_EQ(AudioMixer::Get().GroupVolume(AudioGroup::Effects), 0.75f);
    OpenSettings();
    EXPECT_FLOAT_EQ(In<Slider>(std::string(kPanel) + "MusicVolume/Slider")->Value(), 0.25f);
    EXPECT_FALSE(In<Toggle>(std::string(kPanel) + "FullScreen/Toggle")->isOn);

    // Each source is scaled by its own group.
    SceneObject* o = E().CreateObject("Radio");
    auto* source = o->AddComponent<AudioSource>();
    // A new source starts in the effects group. The gain is 0.75 and not 0.375, so the master
    // volume of 0.5 is not part of this figure.
    EXPECT_FLOAT_EQ(source->ComputeParams().gainLeft, 0.75f);
    source->group = AudioGroup::Music;
    EXPECT_FLOAT_EQ(source->ComputeParams().gainLeft, 0.25f);

    In<Toggle>(std::string(kPanel) + "FullScreen/Toggle")->SetIsOn(true);
    Restart("Garage");
    EXPECT_TRUE(Screen::FullScreen());
}

}  // namespace
}  // namespace furrow::test
