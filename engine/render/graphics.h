// Immediate drawing: meshes queued for the current frame only.
//
// Call between frames or from any hook before the render step; the queue is drawn by the
// cameras of this frame's render step and then emptied (the null renderer empties it too). The
// mesh and material stay alive through their shared_ptrs; a property block must outlive the
// frame.
#pragma once
#include <memory>
#include <vector>

#include "core/handle.h"
#include "core/math.h"
#include "core/mesh.h"
#include "engine/render/material.h"

namespace furrow {

class Camera;

struct ImmediateDraw {
    std::shared_ptr<Mesh> mesh;
    Mat4 matrix;
    std::shared_ptr<Material> material;
    int layer = 0;
    Ref<Camera> camera;  // none: every camera
    bool castShadows = true;
    bool receiveShadows = true;
    const MaterialPropertyBlock* properties = nullptr;
};

class Graphics {
public:
    // camera == nullptr draws for every camera whose mask holds `layer`.
    static void DrawMesh(const std::shared_ptr<Mesh>& mesh, const Mat4& matrix,
                         const std::shared_ptr<Material>& material, int layer,
                         Camera* camera = nullptr, bool castShadows = true,
                         bool receiveShadows = true,
                         const MaterialPropertyBlock* properties = nullptr);
    static const std::vector<ImmediateDraw>& Queue();
    // Called by renderers at the end of the render step.
    static void ClearQueue();
};

}  // namespace furrow
