/*
 * Turns a height map into a terrain mesh, edits parts of it in place and answers height queries.
 * SetHeights builds the mesh and must succeed before UpdateHeights or SampleHeight have data to
 * work on. Heights count as fractions from 0 to 1 of size.y, stored row by row along x, and a
 * height and its mesh vertex share the same index. Each applied edit gets a version and a
 * rectangle, which EditAt looks up. A separate list tracks the enabled terrains.
 */
#include "engine/render/terrain_renderer.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/scene_object.h"

namespace furrow {

namespace {
std::vector<Ref<TerrainRenderer>>& Terrains() {
    static std::vector<Ref<TerrainRenderer>> list;
    return list;
}
}  // namespace

void TerrainRenderer::SetHeights(int resolution, Vec3 size, std::vector<float> heights) {
    // Checked before any member changes, so a rejected call leaves the previous terrain in place.
    if (resolution < 2 || heights.size() < static_cast<size_t>(resolution) * resolution ||
        size.x <= 0 || size.z <= 0) {
        Log::Warning(
            "terrain \"" + Object().Name() +
            "\": height map needs resolution >= 2, resolution² heights and a positive size");
        return;
    }
    resolution_ = resolution;
    size_ = size;
    heights_ = std::move(heights);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "terrain";
    int n = resolution;
    // n samples span n - 1 cells: 5 samples over 100 m stand 25 m apart.
    float dx = size.x / (n - 1), dz = size.z / (n - 1);
    mesh->positions.resize(static_cast<size_t>(n) * n);
    mesh->uv.resize(mesh->positions.size());
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            float h = heights_[static_cast<size_t>(z) * n + x];
            if (!std::isfinite(h)) h = 0;
            size_t i = static_cast<size_t>(z) * n + x;
            mesh->positions[i] = {x * dx, Mathf::Clamp01(h) * size.y, z * dz};
            mesh->uv[i] = {static_cast<float>(x) / (n - 1), static_cast<float>(z) / (n - 1)};
        }
    }
    mesh->indices.reserve(static_cast<size_t>(n - 1) * (n - 1) * 6);
    for (int z = 0; z + 1 < n; ++z) {
        for (int x = 0; x + 1 < n; ++x) {
            uint32_t a = z * n + x, b = a + 1, c = a + n, d = c + 1;
            // Clockwise seen from above: a → c → b and b → c → d face +y.
            mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
        }
    }
    mesh->RecalculateNormals();
    surface_ = std::move(mesh);
}

void TerrainRenderer::UpdateHeights(int x0, int z0, int w, int h, const float* values) {
    const int n = resolution_;
    if (!surface_ || n < 2 || w <= 0 || h <= 0 || !values) return;
    // The patch may hang over the border, so it is clipped to an inclusive range. With n = 5, x0 =
    // -1 and w = 3, ax is 0 and bx is 1.
    const int ax = std::max(x0, 0), az = std::max(z0, 0);
    const int bx = std::min(x0 + w, n) - 1, bz = std::min(z0 + h, n) - 1;
    if (ax > bx || az > bz) return;
    Mesh& m = *surface_;
    for (int z = az; z <= bz; ++z) {
        for (int x = ax; x <= bx; ++x) {
            // Indexed from the unclipped corner with stride w: in that case x = 0 reads column 1.
            float v = values[static_cast<size_t>(z - z0) * w + (x - x0)];
            if (!std::isfinite(v)) v = 0;
            size_t i = static_cast<size_t>(z) * n + x;
            heights_[i] = v;
            m.positions[i].y = Mathf::Clamp01(v) * size_.y;
        }
    }
    // Normals of every vertex sharing a triangle with a moved one, summed from the same
    // triangles (and weights) as Mesh::RecalculateNormals so the seam to untouched ones is smooth.
    const int nx0 = std::max(ax - 1, 0), nz0 = std::max(az - 1, 0);
    const int nx1 = std::min(bx + 1, n - 1), nz1 = std::min(bz + 1, n - 1);
    for (int z = nz0; z <= nz1; ++z)
        for (int x = nx0; x <= nx1; ++x) m.normals[static_cast<size_t>(z) * n + x] = Vec3{};
    // Triangles at the rim also touch vertices outside the region. Their normals were not cleared,
    // so adding to them would count faces twice.
    auto inside = [&](uint32_t i) {
        int x = static_cast<int>(i % n), z = static_cast<int>(i / n);
        return x >= nx0 && x <= nx1 && z >= nz0 && z <= nz1;
    };
    // A cell is named by its lowest corner, so cells one step before the region still touch it.
    for (int qz = std::max(nz0 - 1, 0); qz <= std::min(nz1, n - 2); ++qz) {
        for (int qx = std::max(nx0 - 1, 0); qx <= std::min(nx1, n - 2); ++qx) {
            uint32_t a = qz * n + qx, b = a + 1, c = a + n, d = c + 1;
            const uint32_t tris[2][3] = {{a, c, b}, {b, c, d}};
            for (const auto& t : tris) {
                // Left unnormalised, so larger triangles weigh more.
                Vec3 fn = Cross(m.positions[t[1]] - m.positions[t[0]],
                                m.positions[t[2]] - m.positions[t[0]]);
                for (uint32_t k : t)
                    if (inside(k)) m.normals[k] += fn;
            }
        }
    }
    for (int z = nz0; z <= nz1; ++z)
        for (int x = nx0; x <= nx1; ++x) {
            Vec3& nn = m.normals[static_cast<size_t>(z) * n + x];
            nn = nn.Normalized();
        }
    // Recorded last, once heights, positions and normals agree. The ring keeps the latest
    // kEditHistory edits, and the rectangle covers the changed normals, which reach one vertex
    // further than the heights.
    ++editVersion_;
    edits_[editVersion_ % kEditHistory] = {editVersion_, nx0, nz0, nx1, nz1};
}

const TerrainRenderer::HeightEdit* TerrainRenderer::EditAt(uint32_t v) const {
    const HeightEdit& e = edits_[v % kEditHistory];
    // A newer edit may have reused the slot, so the stored version must match; null means that
    // edit's rectangle is not available.
    return v != 0 && e.version == v ? &e : nullptr;
}

// Blends the four surrounding samples. Only the transform's position counts, not its rotation or
// scale, and points outside take the height at the nearest border.
float TerrainRenderer::SampleHeight(Vec3 world) const {
    if (resolution_ < 2) return GetTransform().Position().y;
    Vec3 origin = GetTransform().Position();
    float fx = Mathf::Clamp01((world.x - origin.x) / size_.x) * (resolution_ - 1);
    float fz = Mathf::Clamp01((world.z - origin.z) / size_.z) * (resolution_ - 1);
    // Converting a non-finite float to int is undefined, so leave before that happens.
    if (!std::isfinite(fx) || !std::isfinite(fz)) return origin.y;
    // Capped at resolution - 2 so that x0 + 1 exists. With resolution 5 and size 100, an offset of
    // 30 gives fx = 1.2, so cell 1 and tx = 0.2; the far edge gives cell 3 and tx = 1.
    int x0 = std::min(static_cast<int>(fx), resolution_ - 2),
        z0 = std::min(static_cast<int>(fz), resolution_ - 2);
    float tx = fx - x0, tz = fz - z0;
    auto at = [&](int x, int z) {
        return Mathf::Clamp01(heights_[static_cast<size_t>(z) * resolution_ + x]);
    };
    float h = Mathf::Lerp(Mathf::Lerp(at(x0, z0), at(x0 + 1, z0), tx),
                          Mathf::Lerp(at(x0, z0 + 1), at(x0 + 1, z0 + 1), tx), tz);
    return origin.y + h * size_.y;
}

void TerrainRenderer::SetTrees(std::shared_ptr<TreeList> trees) {
    // Null becomes an empty list, so trees_ is never null after this call.
    trees_ = trees ? std::move(trees) : std::make_shared<TreeList>();
    ++instanceVersion_;
}

const std::vector<Ref<TerrainRenderer>>& TerrainRenderer::AllEnabled() {
    return Terrains();
}

void TerrainRenderer::OnEnable() {
    auto& list = Terrains();
    Ref<TerrainRenderer> self(this);
    if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
}

void TerrainRenderer::OnDisable() {
    Ref<TerrainRenderer> self(this);
    // Also sweeps out references that read null.
    std::erase_if(Terrains(), [&](const Ref<TerrainRenderer>& r) { return r == self || !r; });
}

}  // namespace furrow
