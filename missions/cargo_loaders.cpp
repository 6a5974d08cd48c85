/*
 * Shows and hides the trailer's cargo. CargoLoaders pairs fourteen pieces with fourteen flags by
 * position and applies them in one pass, while CargoManager shows a single object when the trailer
 * is attached. Flags are read at the call, so a later change takes effect only when ActivateCargo
 * runs again.
 */
#include "missions/cargo_loaders.h"

#include "missions/stage_flags.h"

namespace furrow {

void CargoLoaders::ActivateCargo() {
    if (!IsActiveAndEnabled()) return;
    // Piece and flag names differ by a single zero: Cargo00 is the piece for flag Cargo0, and
    // Cargo010 the piece for Cargo10. Both arrays must keep the same order, because the index is
    // the only link between them.
    Ref<SceneObject>* const pieces[kPieces] = {&Cargo00,  &Cargo01,  &Cargo02,  &Cargo03, &Cargo04,
                                               &Cargo05,  &Cargo06,  &Cargo07,  &Cargo08, &Cargo09,
                                               &Cargo010, &Cargo011, &Cargo012, &Cargo013};
    // An array with too few initialisers would still compile and leave null pointers at its end,
    // so a new piece needs an entry in both arrays and a larger kPieces.
    const bool* const flags[kPieces] = {&Cargo0,  &Cargo1,  &Cargo2,  &Cargo3, &Cargo4,
                                        &Cargo5,  &Cargo6,  &Cargo7,  &Cargo8, &Cargo9,
                                        &Cargo10, &Cargo11, &Cargo12, &Cargo13};
    ApplyFlags(pieces, flags, kPieces);
}

void CargoLoaders::Register() {
    RegisterType<CargoLoaders>("CargoLoaders")
        .Field("Cargo00", &CargoLoaders::Cargo00)
        .Field("Cargo01", &CargoLoaders::Cargo01)
        .Field("Cargo02", &CargoLoaders::Cargo02)
        .Field("Cargo03", &CargoLoaders::Cargo03)
        .Field("Cargo04", &CargoLoaders::Cargo04)
        .Field("Cargo05", &CargoLoaders::Cargo05)
        .Field("Cargo06", &CargoLoaders::Cargo06)
        .Field("Cargo07", &CargoLoaders::Cargo07)
        .Field("Cargo08", &CargoLoaders::Cargo08)
        .Field("Cargo09", &CargoLoaders::Cargo09)
        .Field("Cargo010", &CargoLoaders::Cargo010)
        .Field("Cargo011", &CargoLoaders::Cargo011)
        .Field("Cargo012", &CargoLoaders::Cargo012)
        .Field("Cargo013", &CargoLoaders::Cargo013)
        .Field("Cargo0", &CargoLoaders::Cargo0)
        .Field("Cargo1", &CargoLoaders::Cargo1)
        .Field("Cargo2", &CargoLoaders::Cargo2)
        .Field("Cargo3", &CargoLoaders::Cargo3)
        .Field("Cargo4", &CargoLoaders::Cargo4)
        .Field("Cargo5", &CargoLoaders::Cargo5)
        .Field("Cargo6", &CargoLoaders::Cargo6)
        .Field("Cargo7", &CargoLoaders::Cargo7)
        .Field("Cargo8", &CargoLoaders::Cargo8)
        .Field("Cargo9", &CargoLoaders::Cargo9)
        .Field("Cargo10", &CargoLoaders::Cargo10)
        .Field("Cargo11", &CargoLoaders::Cargo11)
        .Field("Cargo12", &CargoLoaders::Cargo12)
        .Field("Cargo13", &CargoLoaders::Cargo13)
        .Op("ActivateCargo", &CargoLoaders::ActivateCargo);
}

void CargoManager::TrailerAttached() {
    // An empty reference is logged once per manager, however often the trailer is attached.
    if (!cargo) {
        LogOnce(saidNoCargo_, "CargoManager on " + Object().Path() + " has no cargo to show.");
        return;
    }
    SetShown(cargo, true);
}

void CargoManager::Register() {
    RegisterType<CargoManager>("CargoManager")
        .Field("cargo", &CargoManager::cargo)
        .Op("TrailerAttached", &CargoManager::TrailerAttached);
}

}  // namespace furrow
