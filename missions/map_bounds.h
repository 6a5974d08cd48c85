// MapBounds: the playable map as a box around its object (`size`, metres). Every frame, a
// player's vehicle whose body has left it (past the fence, or fallen through the world) fails
// the level being played with `message` on the failure panel.
#pragma once
#include <string>

#include "core/math.h"
#include "core/script.h"

namespace furrow {

class MapBounds : public Script {
public:
    Vec3 size{600, 200, 600};
    std::string message = "You left the map.";

    // True when `point` (world) lies inside the box.
    bool Contains(Vec3 point) const;

    void OnFrame() override;
    static void Register();
};

}  // namespace furrow
