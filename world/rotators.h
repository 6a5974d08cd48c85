// Constant turns about one of the object's own axes, by frame time × speed degrees a frame:
// SkyRotate about local z, CraneRotate about local y, WindRotate (a wind-driven rotor) about
// local x at a fixed 200 °/s.
#pragma once
#include "core/math.h"
#include "core/script.h"

namespace furrow {

class SkyRotate : public Script {
public:
    float speed = 0;  // degrees per second
    void OnFrame() override;
    static void Register();
};

class CraneRotate : public Script {
public:
    float speed = 0;  // degrees per second
    void OnFrame() override;
    static void Register();
};

class WindRotate : public Script {
public:
    static constexpr float kSpeed = 200;  // degrees per second
    void OnFrame() override;
    static void Register();
};

}  // namespace furrow
