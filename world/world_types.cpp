#include "world/world_types.h"

#include "world/mirror_reflection.h"
#include "world/plough_mount.h"
#include "world/power_pole.h"
#include "world/powerlines.h"
#include "world/powerlines_renderer.h"
#include "world/terrain_deformer_with_detection.h"

namespace furrow {

// Each world script registers itself here as it is added.
void RegisterWorldTypes() {
    MirrorReflection::Register();
    PloughMount::Register();
    PowerPole::Register();
    Powerlines::Register();
    PowerlinesRenderer::Register();
    TerrainDeformerWithDetection::Register();
}

}  // namespace furrow
