// SkidTrail: a ribbon on the ground along the path its object has travelled, for skid marks.
//
// After every frame the object's world position is taken as a new point once it lies at least
// minVertexDistance from the last one; the ribbon is `width` wide, lifted `lift` metres above the
// points, and keeps the newest maxPoints points (older ones drop off its start), so a trail never
// grows past a fixed size however long it is dragged. The mesh is built in the object's own
// space and rebuilt only when a point is added or the object moves; its buffers are sized once
// at the start. Needs a MeshFilter and a MeshRenderer on the object (a MeshFilter is added when
// missing). SetAlpha fades the whole ribbon through the renderer's colour.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "core/script.h"

namespace furrow {

class Mesh;

class SkidTrail : public Script {
public:
    float width = 0.4f;
    float minVertexDistance = 0.15f;
    int32_t maxPoints = 160;  // used within [2, 4096]
    float lift = 0.03f;
    Color color{0.06f, 0.06f, 0.06f, 0.85f};

    void OnStart() override;
    void OnAfterFrame() override;

    // 1 as made, 0 gone.
    void SetAlpha(float alpha);
    int PointCount() const { return count_; }
    int Capacity() const { return static_cast<int>(points_.size()); }
    const std::shared_ptr<Mesh>& GetMesh() const { return mesh_; }

    static void Register();

private:
    void AddPoint(Vec3 p);
    void Rebuild();

    std::shared_ptr<Mesh> mesh_;
    std::vector<Vec3> points_;  // a ring of the newest count_ points, first_ the oldest
    std::vector<Vec3> sides_;   // half-width across the path at each point
    int first_ = 0;
    int count_ = 0;
    bool dirty_ = false;
    Mat4 builtFor_;
};

}  // namespace furrow
