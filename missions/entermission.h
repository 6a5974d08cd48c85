// Entermission: a zone that, when the trailer arrives, shows the mission's stage objects whose
// flags are set and hides the others.
#pragma once
#include "core/scene_object.h"
#include "core/script.h"
#include "missions/zone_script.h"

namespace furrow {

class Entermission : public ZoneScript {
public:
    static constexpr int kStages = 8;
    Ref<SceneObject> Level00, Level01, Level02, Level03, Level04, Level05, Level06, Level07;
    bool Level0 = false, Level1 = false, Level2 = false, Level3 = false, Level4 = false,
         Level5 = false, Level6 = false, Level7 = false;

    static void Register();

protected:
    const char* BodyTag() const override { return "Trailer"; }
    void OnBodyEnter(Collider& first) override;
};

}  // namespace furrow
