/*
 * Ties a slider, a light and a stored number together. OnStart brings all three to one starting
 * value and then binds the slider to the update operation by its registered name; from then on the
 * slider is the source, and the update copies its value to the light and the store.
 */
#include "world/directional_light_controller.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/store.h"
#include "core/ui.h"
#include "engine/render/light.h"

namespace furrow {

void DirectionalLightController::OnStart() {
    Slider* slider = brightnessSlider.Get();
    Light* light = directionalLight.Get();
    if (!slider || !light) return;
    float lo = std::isfinite(minBrightness) ? minBrightness : 0.0f;
    // The upper end is never below the lower, which std::clamp needs: 0.2 and 0.1 give 0.2..0.2,
    // and a non-finite maximum with a minimum of 2 gives 2..2.
    float hi = std::isfinite(maxBrightness) ? std::max(maxBrightness, lo) : std::max(lo, 1.0f);
    slider->minValue = lo;
    slider->maxValue = hi;
    float b = Store().GetFloat(brightnessKey, light->intensity);
    // A damaged or hand-edited value must still leave a light the slider can show.
    b = std::isfinite(b) ? std::clamp(b, lo, hi) : std::clamp(light->intensity, lo, hi);
    slider->SetValueWithoutNotify(b);
    light->intensity = slider->Value();

    const TypeInfo* type = TypeOf<DirectionalLightController>();
    const OpInfo* op = type ? type->FindOp("UpdateDirectionalLightBrightness") : nullptr;
    // Without the registered operation the starting brightness still applies, but later slider
    // moves are not bound to it.
    if (!op) return;
    UIBinding binding;
    binding.target = Ref<SceneObject>(&Object());
    binding.typeName = type->name;
    binding.operation = "UpdateDirectionalLightBrightness";
    binding.op = op;
    slider->onValueChanged.push_back(std::move(binding));
}

void DirectionalLightController::UpdateDirectionalLightBrightness() {
    Slider* slider = brightnessSlider.Get();
    if (!slider) return;
    // A missing light does not stop the value from being stored.
    if (Light* light = directionalLight.Get()) light->intensity = slider->Value();
    Store().SetFloat(brightnessKey, slider->Value());
    Store().Flush();
}

void DirectionalLightController::Register() {
    RegisterType<DirectionalLightController>("DirectionalLightController")
        .Field("directionalLight", &DirectionalLightController::directionalLight)
        .Field("brightnessSlider", &DirectionalLightController::brightnessSlider)
        .Field("minBrightness", &DirectionalLightController::minBrightness)
        .Field("maxBrightness", &DirectionalLightController::maxBrightness)
        .Op("UpdateDirectionalLightBrightness",
            &DirectionalLightController::UpdateDirectionalLightBrightness);
}

}  // namespace furrow
