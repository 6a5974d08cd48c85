// Turns an object about the vertical axis while the turntable is enabled (the customisation panel
// turns the tractor on display), and puts its heading back when it is disabled.
#pragma once
#include "core/math.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class Turntable : public Script {
public:
    Ref<SceneObject> target;
    float degreesPerSecond = 20;

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    static void Register();

private:
    Quat restRotation_;
};

}  // namespace furrow
