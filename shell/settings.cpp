/*
 * Carries stored settings into the renderer, terrain, scenery, lights and audio mixer, and stores
 * what the panels change. One stored quality level picks both the renderer's level and a row of
 * the table below. The renderer follows a new level at once, but the per-scene components read
 * their row in OnStart, so cameras, terrain and scenery follow when they next start. The quality,
 * resolution and volume handlers store first and then apply from the store. Panels fill their
 * controls without notifying, so showing a stored value is not taken for a change by the player.
 */
#include "shell/settings.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/screen.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engine/audio/audio_mixer.h"
#include "engine/physics/terrain.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/quality_settings.h"
#include "engine/render/terrain_renderer.h"
#include "shell/main_utility.h"

namespace furrow {

namespace {
// Indexed by quality level and filled by position in the member order of QualityRow, so a member
// added or moved there must be added or moved in each row. Pixel error falls as the level rises
// (200 down to 15), while the camera and terrain distances grow.
constexpr QualityRow kQuality[6] = {
    {100, 200, 10, 0, 0, 0, 0, false, false, false},
    {150, 160, 30, 50, 20, 0.002f, 0, false, false, false},
    {200, 130, 40, 70, 30, 0.006f, 20, false, false, false},
    {250, 100, 50, 130, 40, 0.01f, 40, false, false, true},
    {400, 50, 80, 266, 60, 0.015f, 50, true, false, true},
    {600, 15, 200, 400, 200, 0.02f, 70, true, true, true},
};

void SetActive(const Ref<SceneObject>& ref, bool on) {
    if (SceneObject* o = ref.Get()) o->SetActive(on);
}

// Mixer and sliders both read through here, so a missing volume counts as 1 for the sound and for
// the control alike.
float StoredVolume(const char* key) {
    return Store().GetFloat(key, 1.0f);
}
}  // namespace

const QualityRow* QualityRowFor(int quality) {
    // The bounds must match the table's six rows.
    return quality >= 0 && quality <= 5 ? &kQuality[quality] : nullptr;
}
const QualityRow* StoredQualityRow() {
    return QualityRowFor(Store().GetInt(keys::kQuality));
}

int FirstRunQuality() {
    // Quality 2 draws hard shadows over 50 m: the fill the CPU's rasteriser can keep up with.
    return QualitySettings::SoftwareRasteriser() ? 2 : 3;
}

int FirstRunResolutionStep(int screenWidth, int screenHeight) {
    if (!QualitySettings::SoftwareRasteriser()) return 3;
    // The largest step that draws no more than about 1280 × 720 pixels.
    constexpr double kPixelBudget = 1280.0 * 720.0 * 1.15;
    // The factor scales both sides, so the pixel count changes with its square. The budget is
    // 1,059,840 pixels: if step 3 is full size, a 1366 × 768 screen (1,049,088) keeps it, while
    // 1920 × 1080 (2,073,600) goes on to smaller steps.
    for (int step = 3; step > 0; --step) {
        double w = screenWidth * static_cast<double>(ResolutionFactor(step));
        double h = screenHeight * static_cast<double>(ResolutionFactor(step));
        if (w * h <= kPixelBudget) return step;
    }
    // The smallest step is returned untested, even when it still exceeds the budget.
    return 0;
}

void ApplyStoredQuality() {
    // A stored level outside the table leaves the renderer at the level it has.
    if (StoredQualityRow()) QualitySettings::SetQualityLevel(Store().GetInt(keys::kQuality));
}

// ---- Settings

void Settings::OnEnable() {
    if (Dropdown* d = qualityDrop.Get()) d->SetValueWithoutNotify(Store().GetInt(keys::kQuality));
    if (Dropdown* d = resolutionQuality.Get())
        d->SetValueWithoutNotify(Store().GetInt(keys::kResQuality));
    // Stores and applies what the dropdown holds, so the dropdown must have been filled from the
    // store first; otherwise its old value would overwrite the player's choice.
    SetQualityLevel();
    StartRoutine(ApplyResolution());
    Store().Flush();
}

void Settings::SetQualityLevel() {
    Dropdown* d = qualityDrop.Get();
    if (!d) return;
    Store().SetInt(keys::kQuality, d->value);
    ApplyStoredQuality();
    Store().Flush();
}

void Settings::SetResolution() {
    StartRoutine(ApplyResolution());
}

Routine Settings::ApplyResolution() {
    // Set before the wait, so that OnDisable can tell a choice is still to be applied if the panel
    // closes during this frame.
    resolutionPending_ = true;
    co_await EndOfFrame();
    ApplyChosenResolution();
}

// Reached from the routine or from OnDisable. The dropdown is read here and not when the choice
// was made, so several changes within one frame end in the last one. Clearing the flag keeps
// OnDisable from applying the same choice again.
void Settings::ApplyChosenResolution() {
    resolutionPending_ = false;
    Dropdown* d = resolutionQuality.Get();
    if (!d) return;
    Store().SetInt(keys::kResQuality, d->value);
    ApplyStoredResolution();
    Store().Flush();
}

void Settings::OnDisable() {
    if (resolutionPending_) ApplyChosenResolution();
}

void Settings::Register() {
    RegisterType<Settings>("Settings")
        .Field("resolutionQuality", &Settings::resolutionQuality)
        .Field("qualityDrop", &Settings::qualityDrop)
        .Op("SetQualityLevel", &Settings::SetQualityLevel)
        .Op("SetResolution", &Settings::SetResolution);
}

// ---- per-scene appliers

void camerafar::OnStart() {
    // Comes before the row is checked, so the volumes are applied even when the stored quality is
    // out of range.
    ApplyStoredSettings();
    const QualityRow* row = StoredQualityRow();
    if (!row) return;
    if (Camera* c = maincamera.Get()) c->farClip = row->cameraFar;
    if (Camera* c = animcamera.Get()) c->farClip = row->cameraFar;
}

void camerafar::Register() {
    RegisterType<camerafar>("camerafar")
        .Field("maincamera", &camerafar::maincamera)
        .Field("animcamera", &camerafar::animcamera);
}

void terrainsettings::OnStart() {
    Terrain* terrain = GetComponent<Terrain>();
    const QualityRow* row = StoredQualityRow();
    // With no valid row the terrain keeps the values it was set up with.
    if (!terrain || !row) return;
    terrain->heightmapPixelError = row->pixelError;
    terrain->basemapDistance = row->basemapDistance;
    terrain->treeDistance = row->treeDistance;
    terrain->detailObjectDistance = row->detailDistance;
    terrain->detailObjectDensity = row->detailDensity;
    terrain->treeBillboardDistance = row->billboardDistance;
    // What is drawn: the renderer of the same terrain takes the distances it uses.
    if (TerrainRenderer* view = GetComponent<TerrainRenderer>()) {
        view->treeDistance = row->treeDistance;
        view->treeBillboardDistance = row->billboardDistance;
        view->detailObjectDistance = row->detailDistance;
        view->detailObjectDensity = row->detailDensity;
    }
}

void terrainsettings::Register() {
    RegisterType<terrainsettings>("terrainsettings");
}

void SettingsLoader1::OnStart() {
    // Each flag both shows and hides its group: level 3 shows only World, level 4 adds the poles,
    // level 5 the wires as well. Without a row the groups stay as the scene has them.
    if (const QualityRow* row = StoredQualityRow()) {
        SetActive(poles, row->poles);
        SetActive(wires, row->wires);
        SetActive(World, row->world);
    }
    Store().Flush();
}

void SettingsLoader1::Register() {
    RegisterType<SettingsLoader1>("SettingsLoader1")
        .Field("poles", &SettingsLoader1::poles)
        .Field("wires", &SettingsLoader1::wires)
        .Field("World", &SettingsLoader1::World);
}

void ShadowToggler::OnStart() {
    Light* light = directionalLight.Get();
    int stored = Store().GetInt(keys::kShadows, -1);
    // -1 stands for a missing key, and the light's own setting then decides; with neither a key
    // nor a light the toggle starts off. Any stored value other than 3 and -1 is off.
    bool on = stored == -1 ? light && light->shadows != LightShadows::None : stored == 3;
    // On always means Soft, whatever kind of shadow the light was set up with.
    if (light) light->shadows = on ? LightShadows::Soft : LightShadows::None;
    if (Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(on);
}

void ShadowToggler::SetShadows(bool on) {
    if (Light* light = directionalLight.Get())
        light->shadows = on ? LightShadows::Soft : LightShadows::None;
    Store().SetInt(keys::kShadows, on ? 3 : 0);
    Store().Flush();
}

void GhostSetting::OnEnable() {
    if (Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(IsGhostOn(Store()));
}

void GhostSetting::SetGhost(bool on) {
    Store().SetInt(keys::kGhost, on ? 3 : 0);
    Store().Flush();
}

void GhostSetting::Register() {
    RegisterType<GhostSetting>("GhostSetting")
        .Field("toggle", &GhostSetting::toggle)
        .Op("SetGhost", &GhostSetting::SetGhost);
}

void ShadowToggler::Register() {
    RegisterType<ShadowToggler>("ShadowToggler")
        .Field("directionalLight", &ShadowToggler::directionalLight)
        .Field("toggle", &ShadowToggler::toggle)
        .Op("SetShadows", &ShadowToggler::SetShadows);
}

void Sliderscript::OnFrame() {
    // Read anew every frame, so a camera mode changed elsewhere shows or hides the buttons on the
    // next frame, and a value set on `cameram` from outside does not last.
    cameram = Store().GetInt(keys::kCameraMode);
    SetActive(btnHolder, cameram == 0);
}

void Sliderscript::Register() {
    RegisterType<Sliderscript>("Sliderscript")
        .Field("cameram", &Sliderscript::cameram)
        .Field("btnHolder", &Sliderscript::btnHolder);
}

// ---- desktop settings

void ApplyStoredVolumes() {
    AudioMixer& mixer = AudioMixer::Get();
    mixer.SetMasterVolume(StoredVolume(keys::kMasterVolume));
    mixer.SetGroupVolume(AudioGroup::Music, StoredVolume(keys::kMusicVolume));
    mixer.SetGroupVolume(AudioGroup::Effects, StoredVolume(keys::kEffectsVolume));
}

void ApplyStoredSettings() {
    ApplyStoredQuality();
    ApplyStoredVolumes();
}

void DesktopSettings::OnEnable() {
    auto show = [](const Ref<Slider>& s, const char* key) {
        if (Slider* slider = s.Get()) slider->SetValueWithoutNotify(StoredVolume(key));
    };
    show(masterVolume, keys::kMasterVolume);
    show(musicVolume, keys::kMusicVolume);
    show(effectsVolume, keys::kEffectsVolume);
    // Shows the state the screen is really in, not the stored choice.
    if (Toggle* t = fullScreen.Get()) t->SetIsOnWithoutNotify(Screen::FullScreen());
}

namespace {
void StoreVolume(const char* key, float v) {
    // clamp would let a NaN through, so any value that is not finite is stored as full volume.
    // Finite ones are held in range: 1.4 becomes 1, -0.2 becomes 0.
    Store().SetFloat(key, std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f);
    ApplyStoredVolumes();
    Store().Flush();
}
}  // namespace

void DesktopSettings::SetMasterVolume(float v) {
    StoreVolume(keys::kMasterVolume, v);
}
void DesktopSettings::SetMusicVolume(float v) {
    StoreVolume(keys::kMusicVolume, v);
}
void DesktopSettings::SetEffectsVolume(float v) {
    StoreVolume(keys::kEffectsVolume, v);
}

void DesktopSettings::SetFullScreen(bool on) {
    Store().SetInt(keys::kFullScreen, on ? 3 : 0);
    // Passes the current width and height back, so only the full-screen mode changes.
    Screen::SetResolution(Screen::Width(), Screen::Height(), on);
    Store().Flush();
}

void DesktopSettings::Register() {
    RegisterType<DesktopSettings>("DesktopSettings")
        .Field("masterVolume", &DesktopSettings::masterVolume)
        .Field("musicVolume", &DesktopSettings::musicVolume)
        .Field("effectsVolume", &DesktopSettings::effectsVolume)
        .Field("fullScreen", &DesktopSettings::fullScreen)
        .Op("SetMasterVolume", &DesktopSettings::SetMasterVolume)
        .Op("SetMusicVolume", &DesktopSettings::SetMusicVolume)
        .Op("SetEffectsVolume", &DesktopSettings::SetEffectsVolume)
        .Op("SetFullScreen", &DesktopSettings::SetFullScreen);
}

}  // namespace furrow
