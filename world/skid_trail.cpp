/*
 * Turns the positions an object passes through into a flat ribbon mesh. OnStart sizes a ring of
 * points and side vectors and hands the mesh to the MeshFilter; until then points are refused and
 * nothing is built. After a frame, AddPoint may store the position and set dirty_, and Rebuild
 * then converts the ring, oldest first, from world space to the object's space. builtFor_ holds
 * the matrix last used, which reveals a move that added no point.
 */
#include "world/skid_trail.h"

#include <algorithm>

#include "core/mesh.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "engine/render/mesh_renderer.h"

namespace furrow {

void SkidTrail::OnStart() {
    int capacity = std::clamp<int32_t>(maxPoints, 2, 4096);
    // The ring's length is what Capacity() reports from here on, so changing maxPoints later has
    // no effect.
    points_.assign(static_cast<size_t>(capacity), Vec3{});
    sides_.assign(static_cast<size_t>(capacity), Vec3{});
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = "SkidTrail";
    size_t vertices = static_cast<size_t>(capacity) * 2;
    mesh_->positions.reserve(vertices);
    mesh_->normals.reserve(vertices);
    mesh_->uv.reserve(vertices);
    // n points make n − 1 quads of two triangles: 160 points need 320 vertices and 954 indices.
    mesh_->indices.reserve(static_cast<size_t>(capacity - 1) * 6);
    MeshFilter* filter = Object().GetComponent<MeshFilter>();
    if (!filter) filter = Object().AddComponent<MeshFilter>();
    filter->sharedMesh = mesh_;
    SetAlpha(1);
    AddPoint(GetTransform().Position());
}

void SkidTrail::SetAlpha(float alpha) {
    MeshRenderer* renderer = Object().GetComponent<MeshRenderer>();
    if (!renderer) return;
    MaterialPropertyBlock& block = renderer->EditPropertyBlock();
    block.hasColor = true;
    block.color = color;
    // The fade scales the colour's own alpha: 0.85 at half fade gives 0.425.
    block.color.a = color.a * std::clamp(alpha, 0.0f, 1.0f);
}

void SkidTrail::AddPoint(Vec3 p) {
    int capacity = Capacity();
    if (capacity == 0) return;
    if (count_ > 0) {
        size_t last = static_cast<size_t>((first_ + count_ - 1) % capacity);
        Vec3 along = p - points_[last];
        // The floor of 1e-3 keeps a standing object from adding points without a direction, even
        // when minVertexDistance is 0.
        if (along.Length() < std::max(minVertexDistance, 1e-3f)) return;
        // Across the path, level with the ground.
        Vec3 across = Cross(Vec3::Up(), along);
        across.y = 0;
        Vec3 side = across.Normalized() * (width * 0.5f);
        // The first point takes the direction of the second.
        if (count_ == 1) sides_[last] = side;
        // Dropping the oldest point frees the very slot the new one takes: with capacity 4 and
        // first_ 0, first_ becomes 1 and the write goes to (1 + 3) % 4 = 0.
        if (count_ == capacity) {
            first_ = (first_ + 1) % capacity;
            --count_;
        }
        sides_[static_cast<size_t>((first_ + count_) % capacity)] = side;
    }
    points_[static_cast<size_t>((first_ + count_) % capacity)] = p;
    ++count_;
    dirty_ = true;
}

void SkidTrail::OnAfterFrame() {
    if (!mesh_) return;
    AddPoint(GetTransform().Position());
    Mat4 toLocal = GetTransform().WorldToLocal();
    // Vertices are stored in the object's space, so after a move they must be recomputed, or the
    // ribbon would travel along with the object.
    if (dirty_ || !(toLocal == builtFor_)) {
        builtFor_ = toLocal;
        Rebuild();
    }
}

void SkidTrail::Rebuild() {
    dirty_ = false;
    Mesh& m = *mesh_;
    m.positions.clear();
    m.normals.clear();
    m.uv.clear();
    m.indices.clear();
    int capacity = Capacity();
    // A single point has no direction yet: nothing to draw.
    if (count_ >= 2) {
        Vec3 up = builtFor_.MultiplyVector(Vec3::Up());
        Vec3 normal = up.Length() > 1e-6f ? up.Normalized() : Vec3::Up();
        for (int i = 0; i < count_; ++i) {
            size_t k = static_cast<size_t>((first_ + i) % capacity);
            Vec3 p = points_[k] + Vec3(0, lift, 0);
            m.positions.push_back(builtFor_.MultiplyPoint3x4(p - sides_[k]));
            m.positions.push_back(builtFor_.MultiplyPoint3x4(p + sides_[k]));
            m.normals.push_back(normal);
            m.normals.push_back(normal);
            // Texture length counts points at the minimum spacing, not measured distance: point 3
            // at spacing 0.15 and width 0.4 gets v = 1.125.
            float v = static_cast<float>(i) * minVertexDistance / std::max(width, 1e-3f);
            m.uv.push_back({0, v});
            m.uv.push_back({1, v});
        }
        for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(count_); ++i) {
            uint32_t a = i * 2, b = a + 1, c = a + 2, d = a + 3;
            // Front faces up, whichever side the path turned to.
            Vec3 n = Cross(m.positions[c] - m.positions[a], m.positions[b] - m.positions[a]);
            if (Dot(n, normal) >= 0) {
                m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
            } else {
                m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
            }
        }
    }
    m.MarkChanged();
}

void SkidTrail::Register() {
    RegisterType<SkidTrail>("SkidTrail")
        .Field("width", &SkidTrail::width)
        .Field("minVertexDistance", &SkidTrail::minVertexDistance)
        .Field("maxPoints", &SkidTrail::maxPoints)
        .Field("lift", &SkidTrail::lift)
        .Field("color", &SkidTrail::color);
}

}  // namespace furrow
