/*
 * Stores a height map and answers height and slope queries on it. TerrainData keeps its size,
 * resolution and heights within limits on every write, which lets the sampling code divide and
 * index without checks of its own. Each change raises a version counter, by which the collider can
 * notice it. Terrain creates its data on first use and turns world points into local ones before
 * sampling.
 */
#include "engine/physics/terrain.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/scene_object.h"

namespace furrow {

// The starting values are placeholders; the setters apply the limits, so even bad arguments give a
// usable map.
TerrainData::TerrainData(int resolution, Vec3 size) : resolution_(2), size_{1, 1, 1} {
    SetHeightmapResolution(resolution);
    SetSize(size);
}

void TerrainData::SetHeightmapResolution(int resolution) {
    if (resolution < 2 || resolution > 4097) {
        int fixed = std::clamp(resolution, 2, 4097);
        Log::Warning("Terrain heightmap resolution must be 2..4097, got " +
                     std::to_string(resolution) + "; using " + std::to_string(fixed) + ".");
        resolution = fixed;
    }
    resolution_ = resolution;
    heights_.assign(static_cast<size_t>(resolution) * resolution, 0.f);
    // Both counters rise, because the grid changes and every height is lost with it.
    ++layoutVersion_;
    ++heightsVersion_;
}

// Stored heights are fractions of size.y, so they scale with it: 0.5 is 15 m at a height of 30 and
// 20 m at 40.
void TerrainData::SetSize(Vec3 size) {
    Vec3 fixed = size;
    for (int i = 0; i < 3; ++i) {
        // The negated test also catches NaN: (100, -5, NaN) becomes (100, 0.01, 0.01). Keeping
        // extents above zero protects the divisions in SampleSlopeLocal.
        if (!(std::isfinite(fixed[i]) && fixed[i] >= 0.01f)) fixed[i] = 0.01f;
    }
    if (fixed != size) Log::Warning("Terrain size must be at least 0.01 m on every axis; clamped.");
    size_ = fixed;
    ++layoutVersion_;
}

// Outside coordinates read the nearest edge sample, so -3 gives the same height as 0.
float TerrainData::GetHeight(int x, int z) const {
    x = std::clamp(x, 0, resolution_ - 1);
    z = std::clamp(z, 0, resolution_ - 1);
    return heights_[static_cast<size_t>(z) * resolution_ + x];
}

HeightWindow TerrainData::GetHeights(int x0, int z0, int w, int h) const {
    HeightWindow out;
    GetHeights(x0, z0, w, h, out);
    return out;
}

void TerrainData::GetHeights(int x0, int z0, int w, int h, HeightWindow& out) const {
    // With x0 = -2 and w = 5 on a 33-sample map, x1 is 3 and cx0 is 0, so the result is 3 wide and
    // its first column is sample 0, not -2. Callers that clip must allow for that shift.
    int x1 = std::min(x0 + std::max(w, 0), resolution_),
        z1 = std::min(z0 + std::max(h, 0), resolution_);
    int cx0 = std::max(x0, 0), cz0 = std::max(z0, 0);
    if (cx0 != x0 || cz0 != z0 || x1 - cx0 != w || z1 - cz0 != h)
        Log::Warning("Terrain GetHeights window reaches outside the height map; clipped.");
    out.width = std::max(0, x1 - cx0);
    out.height = std::max(0, z1 - cz0);
    out.values.resize(static_cast<size_t>(out.width) * out.height);
    for (int z = 0; z < out.height; ++z)
        for (int x = 0; x < out.width; ++x)
            out.At(x, z) = heights_[static_cast<size_t>(cz0 + z) * resolution_ + cx0 + x];
}

void TerrainData::SetHeights(int x0, int z0, const HeightWindow& window) {
    // Checked before anything is written, so a refused window leaves the map and its version
    // untouched.
    if (window.width < 0 || window.height < 0 ||
        window.values.size() <
            static_cast<size_t>(window.width) * static_cast<size_t>(window.height)) {
        Log::Warning("Terrain SetHeights window is smaller than its stated size; ignored.");
        return;
    }
    bool clipped = false, clamped = false;
    for (int z = 0; z < window.height; ++z) {
        for (int x = 0; x < window.width; ++x) {
            int tx = x0 + x, tz = z0 + z;
            if (tx < 0 || tz < 0 || tx >= resolution_ || tz >= resolution_) {
                clipped = true;
                continue;
            }
            float v = window.At(x, z);
            // NaN and infinities become 0. The comparison below also flags them, as NaN differs
            // from every number.
            float c = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
            clamped |= c != v;
            heights_[static_cast<size_t>(tz) * resolution_ + tx] = c;
        }
    }
    // Reported after the loops so that a large bad window logs one line per problem, not one per
    // sample.
    if (clipped)
        Log::Warning(
            "Terrain SetHeights window reaches outside the height map; the outside part is "
            "dropped.");
    if (clamped) Log::Warning("Terrain SetHeights values must lie in 0..1; clamped.");
    ++heightsVersion_;
}

float TerrainData::SampleHeightLocal(float localX, float localZ) const {
    float sx, sz;
    return SampleSlopeLocal(localX, localZ, sx, sz);
}

float TerrainData::SampleSlopeLocal(float localX, float localZ, float& slopeX,
                                    float& slopeZ) const {
    slopeX = slopeZ = 0;
    float cells = static_cast<float>(resolution_ - 1);
    float fx = std::clamp(localX / size_.x, 0.f, 1.f) * cells;
    float fz = std::clamp(localZ / size_.z, 0.f, 1.f) * cells;
    // NaN passes through clamp, and converting it to an integer would be undefined, so it gives
    // height 0 and a flat slope.
    if (!std::isfinite(fx) || !std::isfinite(fz)) return 0;
    // Stops at the last cell so that x + 1 stays in the map. At the far edge of a 33-sample map fx
    // is 32, which gives cell 31 with tx = 1.
    int x = std::min(static_cast<int>(fx), resolution_ - 2);
    int z = std::min(static_cast<int>(fz), resolution_ - 2);
    float tx = fx - x, tz = fz - z;
    float h00 = GetHeight(x, z), h10 = GetHeight(x + 1, z), h01 = GetHeight(x, z + 1),
          h11 = GetHeight(x + 1, z + 1);
    // Turns a height difference across one cell into metres per metre. For 33 samples over 100 m
    // and a height of 30 m the factor is 9.6, so a rise of 0.1 is a slope of 0.96.
    const float perX = size_.y * cells / size_.x, perZ = size_.y * cells / size_.z;
    // The same split as the collider's triangles: the diagonal from (x + 1, z) to (x, z + 1).
    float h;
    // With h00 = 0, h10 = 0.4, h01 = 0.2 and h11 = 1, the point (0.5, 0.25) lies in this triangle
    // and gives 0.25, while (0.75, 0.75) falls in the other and gives 0.65. On the diagonal both
    // formulas agree, 0.3 at (0.5, 0.5), so the surface has no step.
    if (tx + tz <= 1) {
        h = h00 + tx * (h10 - h00) + tz * (h01 - h00);
        slopeX = (h10 - h00) * perX;
        slopeZ = (h01 - h00) * perZ;
    } else {
        h = h11 + (1 - tx) * (h01 - h11) + (1 - tz) * (h10 - h11);
        slopeX = (h11 - h01) * perX;
        slopeZ = (h11 - h10) * perZ;
    }
    return h * size_.y;
}

// The resolution and size fields count only at this first creation; changing them later does not
// alter existing data.
TerrainData& Terrain::Data() {
    if (!data_) data_ = std::make_shared<TerrainData>(heightmapResolution, size);
    return *data_;
}

const std::shared_ptr<TerrainData>& Terrain::SharedData() {
    // Called for its side effect, so that the returned pointer is not null.
    Data();
    return data_;
}

void Terrain::SetData(std::shared_ptr<TerrainData> data) {
    if (!data) {
        Log::Warning("Terrain on \"" + Object().Path() + "\": ignored empty terrain data.");
        return;
    }
    // The data is shared, not copied, so edits made through another holder show up here too.
    data_ = std::move(data);
}

float Terrain::SampleHeight(Vec3 worldPosition) {
    Vec3 origin = GetTransform().Position();
    return Data().SampleHeightLocal(worldPosition.x - origin.x, worldPosition.z - origin.z);
}

void Terrain::OnCreate() {
    Data();
}

}  // namespace furrow
