// MeshFilter holds the mesh of an object; MeshRenderer draws it with one or more materials.
//
// Each material draws the whole mesh once, in order (a second material overlays the first).
// A renderer is drawn while it is enabled and its object is active; its world bounds (the mesh
// bounds through the object's transform) decide camera and shadow culling.
#pragma once
#include <memory>
#include <vector>

#include "core/assets.h"
#include "core/mesh.h"
#include "core/script.h"
#include "engine/render/material.h"

namespace furrow {

class MeshFilter : public Component {
public:
    AssetRef<Mesh> mesh;
    // Set at run time (procedural or deformed meshes); wins over `mesh`.
    std::shared_ptr<Mesh> sharedMesh;

    const std::shared_ptr<Mesh>& GetMesh() const { return sharedMesh ? sharedMesh : mesh.Shared(); }
};

class MeshRenderer : public Script {
public:
    std::vector<AssetRef<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    // Replaces the materials with one run-time material.
    void SetMaterial(std::shared_ptr<Material> material);
    Material* GetMaterial(int index = 0) const;
    // Per-renderer overrides applied on top of every material.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    const MaterialPropertyBlock& PropertyBlock() const { return block_; }
    MaterialPropertyBlock& EditPropertyBlock() { return block_; }
    // World-space box around the mesh; empty at the object's position without a mesh.
    Bounds WorldBounds() const;
    const std::shared_ptr<Mesh>& GetMesh() const;

    // Enabled renderers on active objects (entries may read null; skip them).
    static const std::vector<Ref<MeshRenderer>>& AllEnabled();
    void OnEnable() override;
    void OnDisable() override;

private:
    MaterialPropertyBlock block_;
};

// Transforms a local box by m and returns the world box around it.
Bounds TransformBounds(const Bounds& local, const Mat4& m);

}  // namespace furrow
