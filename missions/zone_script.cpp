/*
 * Arrivals must pass the active check and the tag before they are counted; exits go straight to
 * the count.
 */
#include "missions/zone_script.h"

namespace furrow {

void ZoneScript::OnTriggerEnter(Collider& other) {
    if (!IsActiveAndEnabled()) return;
    const char* tag = BodyTag();
    if (*tag && !BodyZone::IsTagged(other, tag)) return;
    if (zone_.Enter(other)) OnBodyEnter(other);
}

void ZoneScript::OnTriggerExit(Collider& other) {
    if (zone_.Exit(other)) OnBodyExit(other);
}

}  // namespace furrow
