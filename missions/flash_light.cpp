/*
 * Works out from the game clock whether the lamps are lit and touches the lights just when that
 * changes.
 */
#include "missions/flash_light.h"

#include <cmath>

#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "engine/render/light.h"

namespace furrow {

void FlashLight::OnFrame() {
    bool lit = false;
    // With 0.8, second 1.9 leaves 0.3, under 0.4, so lit; 2.1 leaves 0.5, dark.
    if (isActive && interval > 0) lit = std::fmod(Time::GameTime(), interval) < interval * 0.5f;
    if (lit == lit_) return;
    lit_ = lit;
    for (const Ref<Light>& ref : lights) {
        if (Light* light = ref.Get()) light->SetEnabled(lit);
    }
}

void FlashLight::Register() {
    RegisterType<FlashLight>("FlashLight")
        .Field("lights", &FlashLight::lights)
        .Field("interval", &FlashLight::interval)
        .Field("isActive", &FlashLight::isActive);
}

}  // namespace furrow
