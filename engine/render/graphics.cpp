#include "engine/render/graphics.h"

#include "engine/render/camera.h"

namespace furrow {

namespace {
std::vector<ImmediateDraw>& Draws() {
    static std::vector<ImmediateDraw> draws;
    return draws;
}
}  // namespace

void Graphics::DrawMesh(const std::shared_ptr<Mesh>& mesh, const Mat4& matrix,
                        const std::shared_ptr<Material>& material, int layer, Camera* camera,
                        bool castShadows, bool receiveShadows,
                        const MaterialPropertyBlock* properties) {
    if (!mesh || !material) return;
    ImmediateDraw& d = Draws().emplace_back();
    d.mesh = mesh;
    d.matrix = matrix;
    d.material = material;
    d.layer = layer;
    d.camera = Ref<Camera>(camera);
    d.castShadows = castShadows;
    d.receiveShadows = receiveShadows;
    d.properties = properties;
}

const std::vector<ImmediateDraw>& Graphics::Queue() {
    return Draws();
}
void Graphics::ClearQueue() {
    Draws().clear();
}

}  // namespace furrow
