/*
 * Keeps the process-wide render settings and picks the sun from a shared list of lights. A light
 * joins the list when enabled and leaves it when disabled, and its lamp's renderer is switched at
 * the same moments. Enabling an environment component overwrites the settings, and a reset
 * restores the defaults.
 */
#include "engine/render/light.h"

#include <algorithm>

#include "core/scene_object.h"
#include "engine/render/mesh_renderer.h"

namespace furrow {

Color RenderSettings::ambientLight{0.35f, 0.37f, 0.42f, 1};
bool RenderSettings::fog = false;
FogMode RenderSettings::fogMode = FogMode::ExponentialSquared;
Color RenderSettings::fogColor{0.6f, 0.7f, 0.8f, 1};
float RenderSettings::fogDensity = 0.01f;
float RenderSettings::fogStartDistance = 50;
float RenderSettings::fogEndDistance = 300;
std::shared_ptr<Material> RenderSettings::skybox;

// Repeats the initialisers above by hand, so a new default must be entered in both places.
void RenderSettings::Reset() {
    ambientLight = {0.35f, 0.37f, 0.42f, 1};
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = {0.6f, 0.7f, 0.8f, 1};
    fogDensity = 0.01f;
    fogStartDistance = 50;
    fogEndDistance = 300;
    skybox.reset();
}

namespace {
std::vector<Ref<Light>>& Lights() {
    static std::vector<Ref<Light>> lights;
    return lights;
}
}  // namespace

void Light::ShowLamp(bool on) {
    if (type != LightType::Point) return;
    if (auto* lamp = GetComponent<MeshRenderer>()) lamp->SetEnabled(on);
}

// A light switched off in scene data never hears OnEnable: its lamp starts dark here.
void Light::OnCreate() {
    ShowLamp(IsEnabled());
}

void Light::OnEnable() {
    ShowLamp(true);
    auto& list = Lights();
    // Drops references whose light is gone, so dead entries don't pile up.
    std::erase_if(list, [](const Ref<Light>& r) { return !r; });
    list.push_back(Ref<Light>(this));
}

void Light::OnDisable() {
    ShowLamp(false);
    Ref<Light> self(this);
    std::erase_if(Lights(), [&](const Ref<Light>& r) { return r == self || !r; });
}

// Scans afresh on each call, so a changed intensity counts at once. The strict comparison keeps
// the earlier-enabled light on a tie: intensities 1, 2, 2 give the second.
Light* Light::Sun() {
    Light* best = nullptr;
    for (auto& ref : Lights()) {
        Light* l = ref.Get();
        if (!l || !l->IsActiveAndEnabled() || l->type != LightType::Directional) continue;
        if (!best || l->intensity > best->intensity) best = l;
    }
    return best;
}

// Disabling restores nothing, so with several environments the last one enabled wins.
void RenderEnvironment::OnEnable() {
    RenderSettings::ambientLight = ambientLight;
    RenderSettings::fog = fog;
    RenderSettings::fogMode = fogMode;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogDensity = fogDensity;
    RenderSettings::fogStartDistance = fogStartDistance;
    RenderSettings::fogEndDistance = fogEndDistance;
    RenderSettings::skybox = skybox.Shared();
}

}  // namespace furrow
