// Player: a free-flying viewer for developers. In developer mode F6 switches it on and off; while
// on, its own Camera shows the scene from where the current view was, W / S / D / A / E / Q move
// it along its own axes (twice as fast with left Shift) and the mouse turns it (roll stays 0).
// While it flies the tractor is held on its handbrake, so the same keys do not also drive it.
#pragma once
#include "core/script.h"

namespace furrow {

class Player : public Script {
public:
    float moveSpeed = 3;           // metres per second
    float mouseSensitivity = 120;  // degrees per second per unit of mouse axis

    void OnFrame() override;
    void OnDisable() override;
    // The developer key's action (also an operation for `furrow sim`).
    void ToggleFlying();
    bool IsFlying() const { return flying_; }
    static void Register();

private:
    void Fly();
    void Land();
    bool flying_ = false;
    bool holdsVehicle_ = false;
};

}  // namespace furrow
