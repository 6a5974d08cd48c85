// PowerlinesRenderer: draws every stored mesh of a power-line network each frame through the
// immediate draw, without a scene object per wire, choosing per item a coarser level of detail
// the farther its segment is from the main camera.
//
// The tables come from the mesh file named by `meshAsset` (under the content folder, written by
// `furrow author powerlines`), read when the script starts and checked once there: a missing or
// damaged file logs one line and the network is simply not drawn. Drawing allocates nothing.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/handle.h"
#include "core/script.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "world/mesh_group.h"
#include "world/powerline_asset.h"
#include "world/wire.h"

namespace furrow {

class PowerlinesRenderer : public Script {
public:
    std::vector<MeshGroup> meshGroups;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<Line> meshLines;
    std::vector<int32_t> materialIndex;
    int32_t meshCount = 0;
    bool castShadows = true;
    bool receiveShadows = true;
    bool useLODTechnique = false;
    float distance1 = 7;
    float distance2 = 14;
    std::string meshAsset;

    void OnStart() override;
    void OnAfterFrame() override { Draw(); }

    // Queues this frame's draws (every camera, each obeying both shadow flags).
    void Draw();
    // 0, 1 or 2 by the distance of item `meshIndex`'s segment to the last camera position.
    int32_t GetLODIndex(int32_t meshIndex) const;
    void Clear();
    // Takes the tables of a mesh file; "" or why not (then nothing is drawn).
    [[nodiscard]] std::string Load(const PowerlineAsset& asset);
    Vec3 CameraPosition() const { return cameraPosition_; }

    static void Register();

private:
    MaterialPropertyBlock properties_;
    Ref<Camera> mainCamera_;
    Vec3 cameraPosition_;
    Vec3 vZero_;
    Quat qIdentity_ = Quat::Identity();
    Mat4 matrix_ = Mat4::Identity();
};

}  // namespace furrow
