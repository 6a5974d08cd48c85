/*
 * Spins objects by having each script's frame hook pass its own axis and speed to one shared
 * helper, which applies the step to the local rotation.
 */
#include "world/rotators.h"

#include <cmath>

#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/time.h"

namespace furrow {

namespace {
void TurnAboutLocal(Script& script, Vec3 axis, float degreesPerSecond) {
    // A speed that is not a number (or overflows) would ruin the object's rotation for good.
    float degrees = Time::Delta() * degreesPerSecond;
    if (!std::isfinite(degrees)) return;
    Transform& t = script.GetTransform();
    // Multiplying on the right makes the axis the object's own, not its parent's: at 200 degrees
    // per second, a 0.02 s frame adds 4 degrees.
    t.SetLocalRotation(t.LocalRotation() * Quat::AngleAxis(degrees, axis));
}
}  // namespace

void SkyRotate::OnFrame() {
    TurnAboutLocal(*this, Vec3::Forward(), speed);
}

void SkyRotate::Register() {
    RegisterType<SkyRotate>("SkyRotate").Field("speed", &SkyRotate::speed);
}

void CraneRotate::OnFrame() {
    TurnAboutLocal(*this, Vec3::Up(), speed);
}

void CraneRotate::Register() {
    RegisterType<CraneRotate>("CraneRotate").Field("speed", &CraneRotate::speed);
}

void WindRotate::OnFrame() {
    TurnAboutLocal(*this, Vec3::Right(), kSpeed);
}

void WindRotate::Register() {
    RegisterType<WindRotate>("WindRotate");
}

}  // namespace furrow
