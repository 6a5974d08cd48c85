/*
 * Builds the map's small meshes and plain materials, and queues them for one camera. Each mesh
 * lies in the x-z plane around the origin at about unit size, so FlatMatrix alone gives it place,
 * direction and size, and one mesh serves every segment or marker.
 */
#include "packages/minimap/minimap_shapes.h"

#include <cmath>

#include "core/engine.h"
#include "core/mesh.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"

namespace furrow::minimap {

namespace {

// Each triangle twice, once per winding, so no face culling hides it.
void TwoSided(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, b});
}

std::shared_ptr<Mesh> Flat(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    return m;
}

// Call after the positions are filled in: normals and uv are sized from them.
void Finish(Mesh& m) {
    m.normals.assign(m.positions.size(), Vec3::Up());
    m.uv.assign(m.positions.size(), Vec2{0, 0});
}

}  // namespace

std::shared_ptr<Mesh> UnitQuad() {
    auto m = Flat("minimap quad");
    // Centred on the origin, so a segment's quad is placed by its midpoint and scaled by its width
    // and length.
    m->positions = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
    TwoSided(*m, 0, 1, 2);
    TwoSided(*m, 0, 2, 3);
    Finish(*m);
    return m;
}

std::shared_ptr<Mesh> UnitDisc() {
    auto m = Flat("minimap disc");
    const int n = 20;
    m->positions.push_back({0, 0, 0});
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * i / n;
        m->positions.push_back({0.5f * std::cos(a), 0, 0.5f * std::sin(a)});
    }
    // A fan around vertex 0. The modulo closes it: the last triangle, i = 19, joins rim vertices
    // 20 and 1.
    for (int i = 0; i < n; ++i) TwoSided(*m, 0, 1 + i, 1 + (i + 1) % n);
    Finish(*m);
    return m;
}

std::shared_ptr<Mesh> Arrow() {
    auto m = Flat("minimap arrow");
    // A dart: tip ahead, a notch at the back.
    m->positions = {{0, 0, 0.6f}, {-0.4f, 0, -0.4f}, {0, 0, -0.15f}, {0.4f, 0, -0.4f}};
    TwoSided(*m, 0, 1, 2);
    TwoSided(*m, 0, 2, 3);
    Finish(*m);
    return m;
}

std::shared_ptr<Material> FlatMaterial(Color color) {
    auto m = std::make_shared<Material>();
    m->SetShader("Unlit");
    m->color = color;
    return m;
}

void DrawFor(Camera& camera, const std::shared_ptr<Mesh>& mesh, const Mat4& matrix,
             const std::shared_ptr<Material>& material) {
    if (!Engine::Current().HasRenderer()) return;
    Graphics::DrawMesh(mesh, matrix, material, 0, &camera, false, false);
}

Mat4 FlatMatrix(Vec3 at, float heading, float width, float length) {
    // Applied right to left: scaled along its own axes first, then turned, then moved, so length
    // follows the heading.
    return Mat4::Translate(at) * Mat4::Rotate(Quat::Euler(0, heading, 0)) *
           Mat4::Scale({width, 1, length});
}

}  // namespace furrow::minimap
