// PowerPole: a pole's attachment points (local space, index 0 first), optionally mirrored to its
// back side with jumper wires between the two sides.
#pragma once
#include <memory>
#include <vector>

#include "core/math.h"
#include "core/script.h"
#include "world/wire.h"

namespace furrow {

class PowerPole : public Script {
public:
    std::vector<Vec3> connectors;
    bool mirror = false;
    bool connectionBetween = false;
    std::shared_ptr<Wire> betweenWire;

    int ConnectorCount() const { return static_cast<int>(connectors.size()); }
    // World points of connector `index` (which must exist): front side, and back side (the same
    // point unless mirrored).
    Vec3 GetOutPoint(int index) const;
    Vec3 GetInPoint(int index) const;
    bool HasInPointToOutPointConnection() const;
    // The mean of the connectors as a world point; the pole's own position when it has none.
    Vec3 center() const;

    static void Register();
};

}  // namespace furrow
