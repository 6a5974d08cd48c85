/*
 * Turns a pole's local attachment points into world points and decides whether the pole has jumper
 * wires.
 */
#include "world/power_pole.h"

#include "core/transform.h"

namespace furrow {

Vec3 PowerPole::GetOutPoint(int index) const {
    return GetTransform().TransformPoint(connectors[static_cast<size_t>(index)]);
}

Vec3 PowerPole::GetInPoint(int index) const {
    Vec3 c = connectors[static_cast<size_t>(index)];
    // Only local z flips: a connector at (1, 8, 0.5) has its back twin at (1, 8, -0.5).
    if (mirror) c.z = -c.z;
    return GetTransform().TransformPoint(c);
}

// A jumper wire kind without a material counts as no jumpers, which keeps the pole out of the
// network's item list.
bool PowerPole::HasInPointToOutPointConnection() const {
    return mirror && connectionBetween && betweenWire && betweenWire->material;
}

Vec3 PowerPole::center() const {
    Vec3 sum;
    for (const Vec3& c : connectors) sum += c;
    if (!connectors.empty()) sum = sum * (1.0f / static_cast<float>(connectors.size()));
    return GetTransform().TransformPoint(sum);
}

void PowerPole::Register() {
    RegisterType<PowerPole>("PowerPole")
        .Field("connectors", &PowerPole::connectors)
        .Field("mirror", &PowerPole::mirror)
        .Field("connectionBetween", &PowerPole::connectionBetween)
        .Field("betweenWire", &PowerPole::betweenWire);
}

}  // namespace furrow
