// Registration of the driving package's components, and its placement helper.
#pragma once
#include "core/math.h"

namespace furrow {
class SceneObject;
}  // namespace furrow

namespace furrow::vehicle {

// Registers every component of the package with reflection. Safe to call more
// than once. Needs RegisterPhysicsTypes (the vehicle adds bodies) at run time.
void RegisterVehicleTypes();

// Moves an object, and the body on it, to a new pose at rest: the transform is set (which
// teleports the body at the next step) and the body's velocities are zeroed. `heading`, when
// given, is the new rotation about the vertical in degrees.
void Teleport(SceneObject& object, Vec3 position, const float* heading = nullptr);

// Puts a vehicle back on its wheels at `position` facing `heading` (degrees), at rest, and a
// trailer hitched to it straight behind it, its coupling on the hitch point.
void ResetUpright(SceneObject& vehicle, Vec3 position, float heading);

}  // namespace furrow::vehicle
