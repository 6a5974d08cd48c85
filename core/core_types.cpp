#include "core/core_types.h"

#include "core/animator.h"
#include "core/ui.h"

namespace furrow {
void RegisterCoreTypes() {
    ui::RegisterTypes();
    Animator::Register();
}
}  // namespace furrow
