// cargoselect: a zone that shows a message panel when the player's vehicle drives in.
#pragma once
#include "core/scene_object.h"
#include "core/script.h"
#include "missions/zone_script.h"

namespace furrow {

class cargoselect : public ZoneScript {
public:
    Ref<SceneObject> NoFuel;

    static void Register();

protected:
    const char* BodyTag() const override { return "Player"; }
    void OnBodyEnter(Collider& first) override;
};

}  // namespace furrow
