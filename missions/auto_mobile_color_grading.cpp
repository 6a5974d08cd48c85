/*
 * Tints the scene-wide ambient light and fog while at least one grading is enabled. The count and
 * the saved colours are shared by all instances: the first enable saves and grades, the last
 * disable restores.
 */
#include "missions/auto_mobile_color_grading.h"

#include "core/reflection.h"
#include "engine/render/light.h"

namespace furrow {
namespace {
struct Saved {
    int enabled = 0;
    Color ambient;
    Color fog;
};
Saved& State() {
    static Saved saved;
    return saved;
}
// Alpha passes through unscaled. With the default tint and boost, a green of 0.5 becomes 0.5 *
// 0.94 * 1.15 = 0.5405.
Color Graded(Color c, Color tint, float boost) {
    return {c.r * tint.r * boost, c.g * tint.g * boost, c.b * tint.b * boost, c.a};
}
}  // namespace

void AutoMobileColorGrading::OnEnable() {
    // One grade at a time: a second enabled camera does not grade twice.
    if (State().enabled++ > 0) return;
    State().ambient = RenderSettings::ambientLight;
    State().fog = RenderSettings::fogColor;
    RenderSettings::ambientLight = Graded(State().ambient, tint, boost);
    RenderSettings::fogColor = Graded(State().fog, tint, boost);
}

void AutoMobileColorGrading::OnDisable() {
    // The zero test keeps an unmatched disable from driving the count negative.
    if (State().enabled == 0 || --State().enabled > 0) return;
    RenderSettings::ambientLight = State().ambient;
    RenderSettings::fogColor = State().fog;
}

int AutoMobileColorGrading::EnabledCount() {
    return State().enabled;
}

void AutoMobileColorGrading::Register() {
    RegisterType<AutoMobileColorGrading>("AutoMobileColorGrading")
        .Field("tint", &AutoMobileColorGrading::tint)
        .Field("boost", &AutoMobileColorGrading::boost);
}

}  // namespace furrow
