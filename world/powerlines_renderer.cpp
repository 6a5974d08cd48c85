/*
 * Loads a stored network at start and then submits one mesh per item after each frame. Load
 * replaces the tables as a whole or not at all, and OnStart clears them when loading fails, which
 * makes Draw return at once. Draw stores the camera position before the item loop because
 * GetLODIndex measures each segment against that stored position.
 */
#include "world/powerlines_renderer.h"

#include <cmath>

#include "core/log.h"
#include "core/scene_object.h"
#include "engine/render/graphics.h"

namespace furrow {

void PowerlinesRenderer::OnStart() {
    // Without an asset name the tables stay untouched, so code can fill them by hand.
    if (meshAsset.empty()) return;
    std::string error;
    auto asset = LoadAsset<PowerlineAsset>(meshAsset, error);
    if (asset) error = Load(*asset);
    if (!error.empty()) {
        Clear();
        Log::Error("Power lines of \"" + Object().Name() + "\" not drawn: " + error);
    }
}

std::string PowerlinesRenderer::Load(const PowerlineAsset& asset) {
    if (std::string error = asset.Check(); !error.empty()) return error;
    // Materials are resolved into a local table before any member changes, so one that cannot be
    // loaded leaves the previous tables whole.
    std::vector<std::shared_ptr<Material>> table;
    for (const std::string& name : asset.materials) {
        std::string error;
        auto m = LoadAsset<Material>(name, error);
        if (!m) return "material \"" + name + "\": " + error;
        table.push_back(std::move(m));
    }
    meshGroups.clear();
    // Copies pointers only: the renderer shares the meshes with the asset.
    for (const auto& group : asset.groups) meshGroups.push_back(MeshGroup{group});
    materials = std::move(table);
    materialIndex = asset.materialIndex;
    meshLines = asset.meshLines;
    useLODTechnique = asset.useLODTechnique;
    meshCount = asset.meshCount;
    return "";
}

void PowerlinesRenderer::Clear() {
    meshCount = 0;
    materialIndex.clear();
    materials.clear();
    meshLines.clear();
    meshGroups.clear();
}

// Each limit belongs to the finer level: with 7 and 14, a distance of 7 gives 0, 14 gives 1 and
// 14.1 gives 2. An item without a segment, or a distance that is not a number, gets full detail.
int32_t PowerlinesRenderer::GetLODIndex(int32_t meshIndex) const {
    if (meshIndex < 0 || static_cast<size_t>(meshIndex) >= meshLines.size()) return 0;
    float d = meshLines[static_cast<size_t>(meshIndex)].Distance(cameraPosition_);
    if (std::isnan(d) || d <= distance1) return 0;
    return d <= distance2 ? 1 : 2;
}

void PowerlinesRenderer::Draw() {
    if (meshCount <= 0 || meshGroups.empty() || materials.empty() || materialIndex.empty()) return;
    if (useLODTechnique && meshLines.empty()) return;
    const size_t n = static_cast<size_t>(meshCount);
    // The tables were checked when they were loaded; code that filled them by hand gets the
    // same shape test here, cheaply, rather than a read past an end.
    if (materialIndex.size() < n ||
        (useLODTechnique && (meshGroups.size() < 3 || meshLines.size() < n)))
        return;
    for (const MeshGroup& g : meshGroups)
        if (g.Meshes.size() < n) return;

    // The main camera is looked up again only when the remembered one is gone or inactive. If
    // there is none, the last stored position goes on choosing the levels.
    Camera* cam = mainCamera_.Get();
    if (!cam || !cam->IsActiveAndEnabled()) {
        cam = Camera::Main();
        mainCamera_ = Ref<Camera>(cam);
    }
    if (useLODTechnique && cam) cameraPosition_ = cam->GetTransform().Position();
    // No offset, turn or scale: stored vertices count as world coordinates, so moving this object
    // does not move the wires.
    matrix_ = Mat4::TRS(vZero_, qIdentity_, Vec3::One());
    const bool both = castShadows && receiveShadows;
    for (size_t i = 0; i < n; ++i) {
        const MeshGroup& group =
            useLODTechnique ? meshGroups[static_cast<size_t>(GetLODIndex(static_cast<int32_t>(i)))]
                            : meshGroups[0];
        int32_t m = materialIndex[i];
        // An index outside the table skips this item only; the rest are still drawn.
        if (m < 0 || static_cast<size_t>(m) >= materials.size()) continue;
        // Every camera draws the wires, each with the shadow flags as set: the mirror's and any
        // other camera's view keeps them when one flag is off.
        Graphics::DrawMesh(group.Meshes[i], matrix_, materials[static_cast<size_t>(m)], 0, nullptr,
                           castShadows, receiveShadows, both ? nullptr : &properties_);
    }
}

void PowerlinesRenderer::Register() {
    RegisterType<PowerlinesRenderer>("PowerlinesRenderer")
        .Field("castShadows", &PowerlinesRenderer::castShadows)
        .Field("receiveShadows", &PowerlinesRenderer::receiveShadows)
        .Field("distance1", &PowerlinesRenderer::distance1)
        .Field("distance2", &PowerlinesRenderer::distance2)
        .Field("meshAsset", &PowerlinesRenderer::meshAsset);
}

}  // namespace furrow
