/*
 * Whitens the tints of a terrain's trees once at start. OnStart picks the terrain, and UpdateTrees
 * copies its tree list, tints both colours of every tree and stores the list back.
 */
#include "world/update_tree_color_variation.h"

#include <cmath>

#include "core/engine.h"
#include "core/reflection.h"
#include "engine/physics/terrain.h"

namespace furrow {

namespace {
Color32 Tint(Color32 c, float v) {
    using U = UpdateTreeColorVariation;
    return {U::TintChannel(c.r, v), U::TintChannel(c.g, v), U::TintChannel(c.b, v),
            U::TintChannel(c.a, v)};
}
}  // namespace

float UpdateTreeColorVariation::Variation(float v) {
    return std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
}

uint8_t UpdateTreeColorVariation::TintChannel(uint8_t c, float v) {
    v = Variation(v);
    // Channel 51 with v = 0.5 gives 1 + (0.2 − 1) · 0.5 = 0.6, stored as 153.
    float x = 1 + (c / 255.0f - 1) * v;
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<uint8_t>(std::nearbyint(Mathf::Clamp01(x) * 255.0f));
}

void UpdateTreeColorVariation::UpdateTrees(Terrain& terrain, float newColorVariation) {
    float v = Variation(newColorVariation);
    // This is a separate list, so edits reach the terrain only through SetTreeInstances. Calls
    // compound: a second pass at 0.5 takes 153 on to 204.
    std::vector<TreeInstance> trees = terrain.Data().GetTreeInstances();
    for (TreeInstance& tree : trees) {
        tree.color = Tint(tree.color, v);
        tree.lightmapColor = Tint(tree.lightmapColor, v);
    }
    terrain.Data().SetTreeInstances(std::move(trees));
}

void UpdateTreeColorVariation::OnStart() {
    Terrain* t = terrain.Get();
    // An unset terrain falls back to a search of the scene; if that finds none, nothing happens.
    if (!t) t = Engine::Current().FindObjectOfType<Terrain>();
    if (t) UpdateTrees(*t, newColorVariation);
}

void UpdateTreeColorVariation::Register() {
    RegisterType<UpdateTreeColorVariation>("UpdateTreeColorVariation")
        .Field("terrain", &UpdateTreeColorVariation::terrain)
        .Field("newColorVariation", &UpdateTreeColorVariation::newColorVariation);
}

}  // namespace furrow
