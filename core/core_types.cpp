/*
 * Hands registration to the UI, text field and animator code in turn.
 */
#include "core/core_types.h"

#include "core/animator.h"
#include "core/text_field.h"
#include "core/ui.h"

namespace furrow {
void RegisterCoreTypes() {
    ui::RegisterTypes();
    ui::RegisterTextField();
    Animator::Register();
}
}  // namespace furrow
