/*
 * Spins the target a little each frame between being enabled and disabled, with the rotation it
 * had at the start kept for the way back.
 */
#include "shell/turntable.h"

#include "core/time.h"

namespace furrow {

void Turntable::OnEnable() {
    // Recorded before the first turn, because OnDisable writes this value back unconditionally.
    if (SceneObject* o = target.Get()) restRotation_ = o->GetTransform().LocalRotation();
}

void Turntable::OnDisable() {
    if (SceneObject* o = target.Get()) o->GetTransform().SetLocalRotation(restRotation_);
}

void Turntable::OnFrame() {
    // Unscaled: the display keeps turning on a frozen screen too.
    if (SceneObject* o = target.Get())
        o->GetTransform().Rotate({0, degreesPerSecond * Time::UnscaledDelta(), 0}, true);
}

void Turntable::Register() {
    RegisterType<Turntable>("Turntable")
        .Field("target", &Turntable::target)
        .Field("degreesPerSecond", &Turntable::degreesPerSecond);
}

}  // namespace furrow
