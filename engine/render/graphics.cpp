#include "engine/render/graphics.h"

#include "core/time.h"
#include "engine/render/camera.h"

namespace furrow {

namespace {
std::vector<ImmediateDraw>& Draws() {
    static std::vector<ImmediateDraw> draws;
    return draws;
}
// The frame in which the oldest queued draw was made.
int64_t gOldestFrame = 0;
}  // namespace

void Graphics::DrawMesh(const std::shared_ptr<Mesh>& mesh, const Mat4& matrix,
                        const std::shared_ptr<Material>& material, int layer, Camera* camera,
                        bool castShadows, bool receiveShadows,
                        const MaterialPropertyBlock* properties) {
    if (!mesh || !material) return;
    // A draw made between frames is drawn by the next frame's render step; anything older was
    // never taken by a renderer (a game running without one), so it goes, and the queue never
    // holds more than two frames' draws.
    const int64_t frame = Time::FrameCount();
    if (Draws().empty()) {
        gOldestFrame = frame;
    } else if (gOldestFrame < frame - 1) {
        Draws().clear();
        gOldestFrame = frame;
    }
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
