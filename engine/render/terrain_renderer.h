// TerrainRenderer: draws a height map as a mesh and its trees and details instanced.
//
// Heights are row-major [z][x], resolution × resolution samples in 0..1 scaled by size.y; the
// grid spans size.x by size.z from the object's position (no rotation or scale). Tree and
// detail positions are normalised terrain coordinates (x, z in 0..1; y a height fraction).
// Per camera: trees nearer than treeBillboardDistance draw their prototype mesh, those up to
// treeDistance a crossed-quad stand-in, farther ones nothing; details draw up to
// detailObjectDistance, thinned to detailObjectDensity.
#pragma once
#include <memory>
#include <vector>

#include "core/math.h"
#include "core/mesh.h"
#include "core/script.h"
#include "core/tree_instance.h"
#include "engine/render/material.h"

namespace furrow {

struct TreePrototype {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
};

// Grass and similar small things: `density` holds instances per cell on a
// resolution × resolution grid ([z][x]); their placement inside a cell is fixed per cell.
struct DetailLayer {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    int resolution = 0;
    std::vector<uint8_t> density;
    Color32 color{255, 255, 255, 255};
    float minScale = 0.7f, maxScale = 1.2f;
};

class TerrainRenderer : public Script {
public:
    AssetRef<Material> material;
    float treeDistance = 2000;
    float treeBillboardDistance = 50;
    float detailObjectDistance = 80;
    float detailObjectDensity = 1;
    bool drawTreesAndFoliage = true;
    bool castShadows = true;

    std::vector<TreePrototype> treePrototypes;
    // The terrain's trees; a terrain with height data shares its data's list (SetTrees).
    const TreeList& Trees() const { return *trees_; }
    TreeList& Trees() { return *trees_; }
    // Draws this list from now on (nullptr: a fresh empty one).
    void SetTrees(std::shared_ptr<TreeList> trees);
    std::vector<DetailLayer> detailLayers;

    // Replaces the height map; bad data (resolution < 2, too few heights) is logged and ignored.
    void SetHeights(int resolution, Vec3 size, std::vector<float> heights);
    // Writes a w×h window of heights (row-major, `values[z * w + x]`) at sample (x0, z0) into the
    // surface in place: its positions and the normals around it change, the mesh keeps its
    // version (nothing is rebuilt), and the samples touched are noted as an edit for the drawn
    // chunks to follow. The part outside the map is dropped. Allocates nothing.
    void UpdateHeights(int x0, int z0, int w, int h, const float* values);
    // Samples [x0, x1] × [z0, z1] (inclusive) whose positions or normals an edit changed.
    struct HeightEdit {
        uint32_t version = 0;
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    };
    static constexpr int kEditHistory = 16;
    // The edit that made version `v` (version 0 none); a reader behind by more than
    // kEditHistory edits gets none and refreshes everything.
    const HeightEdit* EditAt(uint32_t v) const;
    uint32_t EditVersion() const { return editVersion_; }
    int Resolution() const { return resolution_; }
    Vec3 Size() const { return size_; }
    // World height of the surface under (x, z), bilinear between samples.
    float SampleHeight(Vec3 worldPosition) const;
    // Call after changing tree or detail lists so the cached instance data is rebuilt.
    void MarkInstancesChanged() { ++instanceVersion_; }
    // Changes with this renderer's lists and with every change to the shared tree list.
    uint32_t InstanceVersion() const { return instanceVersion_ + trees_->Version(); }
    const std::shared_ptr<Mesh>& SurfaceMesh() const { return surface_; }

    static const std::vector<Ref<TerrainRenderer>>& AllEnabled();
    void OnEnable() override;
    void OnDisable() override;

private:
    int resolution_ = 0;
    Vec3 size_;
    std::vector<float> heights_;
    std::shared_ptr<Mesh> surface_;
    std::shared_ptr<TreeList> trees_ = std::make_shared<TreeList>();
    uint32_t instanceVersion_ = 1;
    uint32_t editVersion_ = 0;
    HeightEdit edits_[kEditHistory];
};

}  // namespace furrow
