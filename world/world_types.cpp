/*
 * Calls the static Register() of the world script classes one after another, in a fixed order,
 * keeping no state and returning no result to the caller.
 */
#include "world/world_types.h"

#include "world/cow_clip_player.h"
#include "world/directional_light_controller.h"
#include "world/furrow_trail.h"
#include "world/mirror_reflection.h"
#include "world/plough_mount.h"
#include "world/power_pole.h"
#include "world/powerlines.h"
#include "world/powerlines_renderer.h"
#include "world/rotators.h"
#include "world/skid_marks.h"
#include "world/skid_trail.h"
#include "world/terrain_deformer_with_detection.h"
#include "world/update_tree_color_variation.h"
#include "world/wind.h"

namespace furrow {

// Each world script registers itself here as it is added.
void RegisterWorldTypes() {
    // Nothing here remembers an earlier call, so a second call runs the whole list again; being
    // callable more than once therefore rests on each Register() accepting a repeat.
    MirrorReflection::Register();
    PloughMount::Register();
    FurrowTrail::Register();
    PowerPole::Register();
    Powerlines::Register();
    PowerlinesRenderer::Register();
    cowgrazing::Register();
    CowIdle::Register();
    Cowrest::Register();
    SkidMarks::Register();
    SkidTrail::Register();
    SkyRotate::Register();
    CraneRotate::Register();
    WindRotate::Register();
    UpdateTreeColorVariation::Register();
    Wind::Register();
    DirectionalLightController::Register();
    // A further script needs its own line in this list as well as an include above that declares
    // its class.
    TerrainDeformerWithDetection::Register();
}

}  // namespace furrow
