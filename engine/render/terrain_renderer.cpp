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

float TerrainRenderer::SampleHeight(Vec3 world) const {
    if (resolution_ < 2) return GetTransform().Position().y;
    Vec3 origin = GetTransform().Position();
    float fx = Mathf::Clamp01((world.x - origin.x) / size_.x) * (resolution_ - 1);
    float fz = Mathf::Clamp01((world.z - origin.z) / size_.z) * (resolution_ - 1);
    if (!std::isfinite(fx) || !std::isfinite(fz)) return origin.y;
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
    std::erase_if(Terrains(), [&](const Ref<TerrainRenderer>& r) { return r == self || !r; });
}

}  // namespace furrow
