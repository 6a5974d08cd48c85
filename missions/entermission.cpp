/*
 * Matches eight stage objects with eight flags by position when the trailer enters and leaves the
 * switching to ApplyFlags.
 */
#include "missions/entermission.h"

#include "missions/stage_flags.h"

namespace furrow {

void Entermission::OnBodyEnter(Collider&) {
    // The tables run in the same order, so Level03 goes with Level3. A new stage needs an entry in
    // both and a larger kStages, as a missing entry would be a null pointer.
    Ref<SceneObject>* const stages[kStages] = {&Level00, &Level01, &Level02, &Level03,
                                               &Level04, &Level05, &Level06, &Level07};
    const bool* const flags[kStages] = {&Level0, &Level1, &Level2, &Level3,
                                        &Level4, &Level5, &Level6, &Level7};
    ApplyFlags(stages, flags, kStages);
}

void Entermission::Register() {
    // Level00 names the object and Level0 its flag, one zero apart.
    RegisterType<Entermission>("Entermission")
        .Field("Level00", &Entermission::Level00)
        .Field("Level01", &Entermission::Level01)
        .Field("Level02", &Entermission::Level02)
        .Field("Level03", &Entermission::Level03)
        .Field("Level04", &Entermission::Level04)
        .Field("Level05", &Entermission::Level05)
        .Field("Level06", &Entermission::Level06)
        .Field("Level07", &Entermission::Level07)
        .Field("Level0", &Entermission::Level0)
        .Field("Level1", &Entermission::Level1)
        .Field("Level2", &Entermission::Level2)
        .Field("Level3", &Entermission::Level3)
        .Field("Level4", &Entermission::Level4)
        .Field("Level5", &Entermission::Level5)
        .Field("Level6", &Entermission::Level6)
        .Field("Level7", &Entermission::Level7);
}

}  // namespace furrow
