#include "world/world_types.h"

#include "world/power_pole.h"
#include "world/powerlines.h"
#include "world/powerlines_renderer.h"

namespace furrow {

void RegisterWorldTypes() {
    PowerPole::Register();
    Powerlines::Register();
    PowerlinesRenderer::Register();
}

}  // namespace furrow
