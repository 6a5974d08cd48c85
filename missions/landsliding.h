// landsliding: a trap zone; the player's vehicle driving in releases three rocks (kinematic
// until then) to roll down the slope.
#pragma once
#include "core/script.h"
#include "missions/zone_script.h"

namespace furrow {

class RigidBody;

class landsliding : public ZoneScript {
public:
    Ref<RigidBody> rock1;
    Ref<RigidBody> rock2;
    Ref<RigidBody> rock3;

    void startlandslide();
    static void Register();

protected:
    const char* BodyTag() const override { return "Player"; }
    void OnBodyEnter(Collider& first) override;

private:
    bool released_ = false;
    bool saidNoRock_ = false;
};

}  // namespace furrow
