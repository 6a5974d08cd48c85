// DirectionalLightController: the sun's brightness slider. On its first frame the slider gets
// [minBrightness, maxBrightness] and the stored brightness (clamped to that range; with nothing
// stored, the light's intensity), and the light takes the same value without storing anything.
// Each later slider change sets the intensity and stores and flushes the value, so a brightness
// set inside a level survives however the run ends.
#pragma once
#include <string>

#include "core/handle.h"
#include "core/script.h"

namespace furrow {

class Light;
class Slider;

class DirectionalLightController : public Script {
public:
    Ref<Light> directionalLight;
    Ref<Slider> brightnessSlider;
    float minBrightness = 0;
    float maxBrightness = 1;

    void OnStart() override;
    // Bound to the slider's value change on the first frame.
    void UpdateDirectionalLightBrightness();
    static void Register();

private:
    std::string brightnessKey = "directionalLightBrightness";
};

}  // namespace furrow
