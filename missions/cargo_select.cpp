/*
 * Shows the NoFuel object when a body tagged Player enters; nothing here hides it again.
 */
#include "missions/cargo_select.h"

#include "missions/stage_flags.h"

namespace furrow {

void cargoselect::OnBodyEnter(Collider&) {
    SetShown(NoFuel, true);
}

void cargoselect::Register() {
    RegisterType<cargoselect>("cargoselect").Field("NoFuel", &cargoselect::NoFuel);
}

}  // namespace furrow
