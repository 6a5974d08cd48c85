// The graphics settings panel and the small components that apply the stored quality level in
// every scene: camera far distances, terrain detail, scenery groups, shadows, the camera-button
// holder; and the desktop settings beside them (volumes, full screen).
#pragma once
#include <vector>

#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class Camera;
class Light;

// One row of the quality table. The terrain columns are what the drawn terrain uses.
struct QualityRow {
    float cameraFar;
    float pixelError;
    float basemapDistance;
    float treeDistance;
    float detailDistance;
    float detailDensity;
    float billboardDistance;
    bool poles;
    bool wires;
    bool world;
};

// The row of a quality level, or nullptr for a value outside 0..5 (which changes nothing).
const QualityRow* QualityRowFor(int quality);
// Hands "Quality" to the renderer; run when every scene starts, so a restart does not fall back
// to the renderer's own default level.
void ApplyStoredQuality();
// "Quality"'s row (nullptr when out of range).
const QualityRow* StoredQualityRow();
// What the first run stores as "Quality" and "ResQuality" for a native screen of this size:
// 3 and 100 %, or on a software rasteriser the level and the largest resolution step that keep
// the level within its frame time goal. Only the first run writes them: later the stored values,
// the player's own choice among them, always stand.
int FirstRunQuality();
int FirstRunResolutionStep(int screenWidth, int screenHeight);

class Settings : public Script {
public:
    Ref<Dropdown> resolutionQuality;
    Ref<Dropdown> qualityDrop;

    // Runs each time the panel is shown, not only the first: the stored choice is re-applied.
    void OnEnable() override;
    // A resolution chosen in the panel's last frame (Back pressed at once, or a scene change) is
    // still applied: switching the panel off ends the routine that would have.
    void OnDisable() override;
    void SetQualityLevel();
    void SetResolution();
    static void Register();

private:
    Routine ApplyResolution();
    void ApplyChosenResolution();
    bool resolutionPending_ = false;
};

class camerafar : public Script {
public:
    Ref<Camera> maincamera;
    Ref<Camera> animcamera;

    void OnStart() override;
    static void Register();
};

class terrainsettings : public Script {
public:
    void OnStart() override;
    static void Register();
};

class SettingsLoader1 : public Script {
public:
    Ref<SceneObject> poles;
    Ref<SceneObject> wires;
    Ref<SceneObject> World;

    void OnStart() override;
    static void Register();
};

// The toggle starts from the stored choice ("Shadows": 3 on, 0 off; missing = what the light
// casts), so the choice survives the next scene.
class ShadowToggler : public Script {
public:
    Ref<Light> directionalLight;
    Ref<Toggle> toggle;

    void OnStart() override;
    void SetShadows(bool on);
    static void Register();
};

class Sliderscript : public Script {
public:
    int32_t cameram = 0;
    Ref<SceneObject> btnHolder;

    void OnFrame() override;
    static void Register();
};

// Desktop settings: master, music and effects volume ("MasterVolume", "MusicVolume",
// "EffectsVolume", floats 0..1, missing = 1) and full screen ("FullScreen", 3 on, 0 off).
class DesktopSettings : public Script {
public:
    Ref<Slider> masterVolume;
    Ref<Slider> musicVolume;
    Ref<Slider> effectsVolume;
    Ref<Toggle> fullScreen;

    void OnEnable() override;
    void SetMasterVolume(float v);
    void SetMusicVolume(float v);
    void SetEffectsVolume(float v);
    void SetFullScreen(bool on);
    static void Register();
};

// The ghost of each level's best drive: the toggle shows the stored choice each time the panel
// opens ("Ghost": on unless stored 0), and every change is stored (3 on, 0 off) and flushed.
class GhostSetting : public Script {
public:
    Ref<Toggle> toggle;

    void OnEnable() override;
    void SetGhost(bool on);
    static void Register();
};

// Applies the stored volumes to the mixer (every scene start, and when a slider moves).
void ApplyStoredVolumes();
// What every scene start applies: the quality level and the volumes.
void ApplyStoredSettings();

}  // namespace furrow
