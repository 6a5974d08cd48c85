// Terrain: a height-mapped ground. Its TerrainCollider (same object) is the physics side.
//
// The terrain's object position is its corner: sample (x, z) of an R×R map lies at
// position + (x / (R − 1) · size.x, height · size.y, z / (R − 1) · size.z). The terrain does not
// rotate. Heights are normalised to 0..1 of size.y; written values are clamped to that range.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "core/script.h"
#include "core/tree_instance.h"

namespace furrow {

// A rectangle of heights, row-major: values[y * width + x].
struct HeightWindow {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    float At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    float& At(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
};

class TerrainData {
public:
    TerrainData(int resolution = 33, Vec3 size = {100, 30, 100});

    int HeightmapResolution() const { return resolution_; }
    // Resets every height to 0. Clamped to 2..4097 (logged).
    void SetHeightmapResolution(int resolution);
    Vec3 Size() const { return size_; }
    // Each extent at least 0.01 m (logged).
    void SetSize(Vec3 size);

    float GetHeight(int x, int z) const;  // normalised; coordinates clamped to the map
    // A copy of the w×h window at (x0, z0); the part outside the map is left out (logged).
    HeightWindow GetHeights(int x0, int z0, int w, int h) const;
    // The same into `out`, reusing its storage (no allocation once it has held a window this big).
    void GetHeights(int x0, int z0, int w, int h, HeightWindow& out) const;
    // Writes the window at (x0, z0); the part outside the map is dropped (logged).
    void SetHeights(int x0, int z0, const HeightWindow& window);
    // Height in metres above the terrain's origin at a point relative to that origin, on the
    // same triangles the collider uses.
    float SampleHeightLocal(float localX, float localZ) const;
    // The triangle under a local point: its height there and its slope (metres of height per
    // metre along x and z), so a ray can be cut with its plane. Points outside the map are
    // clamped onto it.
    float SampleSlopeLocal(float localX, float localZ, float& slopeX, float& slopeZ) const;

    // The trees standing on this terrain: a copy, and the whole list stored back. The list is
    // shared with the terrain's drawing (TerrainRenderer::SetTrees).
    std::vector<TreeInstance> GetTreeInstances() const { return trees_->Instances(); }
    void SetTreeInstances(std::vector<TreeInstance> trees) { trees_->Set(std::move(trees)); }
    const std::shared_ptr<TreeList>& Trees() const { return trees_; }

    // Raw row-major normalised heights (the collider reads these in place).
    const std::vector<float>& Heights() const { return heights_; }
    // Bumped by a resize or resolution change (the collider rebuilds) / by SetHeights.
    uint32_t LayoutVersion() const { return layoutVersion_; }
    uint32_t HeightsVersion() const { return heightsVersion_; }

private:
    int resolution_;
    Vec3 size_;
    std::vector<float> heights_;
    std::shared_ptr<TreeList> trees_ = std::make_shared<TreeList>();
    uint32_t layoutVersion_ = 1;
    uint32_t heightsVersion_ = 1;
};

class Terrain : public Script {
public:
    // Used to make the TerrainData when none is set by the time the terrain is created.
    int32_t heightmapResolution = 33;
    Vec3 size{100, 30, 100};
    // Quality settings for the renderer.
    float heightmapPixelError = 5;
    float basemapDistance = 1000;
    float detailObjectDistance = 80;
    float detailObjectDensity = 1;
    float treeDistance = 5000;
    float treeBillboardDistance = 50;

    TerrainData& Data();
    const std::shared_ptr<TerrainData>& SharedData();
    void SetData(std::shared_ptr<TerrainData> data);

    // Height of the ground below a world point, in metres above the terrain's origin.
    float SampleHeight(Vec3 worldPosition);

    void OnCreate() override;

private:
    std::shared_ptr<TerrainData> data_;
};

}  // namespace furrow
