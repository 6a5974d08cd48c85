/*
 * Keeps the list of enabled mesh renderers and works out their meshes, materials and world boxes.
 * OnEnable and OnDisable maintain the list; WorldBounds gets the mesh from the object's MeshFilter
 * through GetMesh and passes its box to TransformBounds. AllEnabled returns the live list, so
 * enabling or disabling a renderer while looping over it can invalidate the iterators.
 */
#include "engine/render/mesh_renderer.h"

#include <algorithm>
#include <cmath>

#include "core/scene_object.h"

namespace furrow {

namespace {
std::vector<Ref<MeshRenderer>>& Renderers() {
    static std::vector<Ref<MeshRenderer>> list;
    return list;
}
// GetMesh returns a reference, so the no-mesh case needs a null pointer that outlives the call.
const std::shared_ptr<Mesh>& NoMesh() {
    static const std::shared_ptr<Mesh> none;
    return none;
}
}  // namespace

Bounds TransformBounds(const Bounds& local, const Mat4& m) {
    Vec3 c = m.MultiplyPoint3x4(local.center);
    Vec3 e;
    for (int r = 0; r < 3; ++r) {
        // Absolute values add up the reach of all three axes, so the box still encloses the mesh
        // when rotated: half-sizes of 0.5 turned 45° about y give 0.707 in x.
        e[r] = std::fabs(m.m[r][0]) * local.extents.x + std::fabs(m.m[r][1]) * local.extents.y +
               std::fabs(m.m[r][2]) * local.extents.z;
    }
    return {c, e};
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> material) {
    materials.clear();
    // Read before the pointer is moved from. A null material still leaves one entry, with an empty
    // name.
    std::string name = material ? material->name : std::string();
    materials.emplace_back(std::move(name), std::move(material));
}

Material* MeshRenderer::GetMaterial(int index) const {
    if (index < 0 || index >= static_cast<int>(materials.size())) return nullptr;
    return materials[index].Get();
}

void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
    block_ = block;
}

const std::shared_ptr<Mesh>& MeshRenderer::GetMesh() const {
    if (auto* f = Object().GetComponent<MeshFilter>()) return f->GetMesh();
    return NoMesh();
}

Bounds MeshRenderer::WorldBounds() const {
    const auto& mesh = GetMesh();
    Mat4 m = GetTransform().LocalToWorld();
    if (!mesh) return {m.MultiplyPoint3x4(Vec3::Zero()), Vec3::Zero()};
    return TransformBounds(mesh->GetBounds(), m);
}

const std::vector<Ref<MeshRenderer>>& MeshRenderer::AllEnabled() {
    return Renderers();
}

void MeshRenderer::OnEnable() {
    auto& list = Renderers();
    Ref<MeshRenderer> self(this);
    if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
}

void MeshRenderer::OnDisable() {
    Ref<MeshRenderer> self(this);
    // Also drops entries that read null.
    std::erase_if(Renderers(), [&](const Ref<MeshRenderer>& r) { return r == self || !r; });
}

}  // namespace furrow
