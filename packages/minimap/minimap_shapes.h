// The flat shapes the map draws over the world (in the x-z plane, facing up, drawn from both
// sides): a unit quad for line segments, a unit disc for markers, the player's arrow.
#pragma once
#include <memory>
#include <string>

#include "core/math.h"

namespace furrow {
class Camera;
class Material;
class Mesh;
}  // namespace furrow

namespace furrow::minimap {

std::shared_ptr<Mesh> UnitQuad();
std::shared_ptr<Mesh> UnitDisc();
// Points along +z, 1 m long.
std::shared_ptr<Mesh> Arrow();
// An unlit material of one colour.
std::shared_ptr<Material> FlatMaterial(Color color);
// Queues `mesh` for `camera` alone, without shadows; nothing when no renderer draws this frame
// (the queue would only grow).
void DrawFor(Camera& camera, const std::shared_ptr<Mesh>& mesh, const Mat4& matrix,
             const std::shared_ptr<Material>& material);
// A flat shape's matrix: at `at`, turned to `heading` degrees, `width` across and `length` along.
Mat4 FlatMatrix(Vec3 at, float heading, float width, float length);

}  // namespace furrow::minimap
