// FlashLight: the trailer's marker lamps. While `isActive` the lights blink together, on for
// half of each `interval` (seconds); switched off they are dark.
#pragma once
#include <vector>

#include "core/script.h"

namespace furrow {

class Light;

class FlashLight : public Script {
public:
    std::vector<Ref<Light>> lights;
    float interval = 0.8f;
    bool isActive = false;

    void OnFrame() override;
    static void Register();

private:
    bool lit_ = false;
};

}  // namespace furrow
