/*
 * Publishes the render components to the reflection registry under fixed names. Each RegisterType
 * call names a type and chains its fields as pairs of a name and a member pointer. The strings are
 * separate from the C++ identifiers, so renaming a member does not change its registered name, and
 * a new member stays unknown to reflection until a line is added here.
 */
#include "engine/render/render_types.h"

#include "core/reflection.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/terrain_renderer.h"

namespace furrow {

void RegisterRenderTypes() {
    // Render is registered as an operation, not a field, since it is a member function to be
    // called rather than a value to be held.
    RegisterType<Camera>("Camera")
        .Field("orthographic", &Camera::orthographic)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depth", &Camera::depth)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Op("Render", &Camera::Render);
    RegisterType<Light>("Light")
        .Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowBias", &Light::shadowBias);
    RegisterType<RenderEnvironment>("RenderEnvironment")
        .Field("ambientLight", &RenderEnvironment::ambientLight)
        .Field("fog", &RenderEnvironment::fog)
        .Field("fogMode", &RenderEnvironment::fogMode)
        .Field("fogColor", &RenderEnvironment::fogColor)
        .Field("fogDensity", &RenderEnvironment::fogDensity)
        .Field("fogStartDistance", &RenderEnvironment::fogStartDistance)
        .Field("fogEndDistance", &RenderEnvironment::fogEndDistance)
        .Field("skybox", &RenderEnvironment::skybox);
    // Only the asset reference is registered; sharedMesh is set at run time and stays out of
    // reflection.
    RegisterType<MeshFilter>("MeshFilter").Field("mesh", &MeshFilter::mesh);
    // The property block is private run-time state, so it is left out here as well.
    RegisterType<MeshRenderer>("MeshRenderer")
        .Field("materials", &MeshRenderer::materials)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
    RegisterType<TerrainRenderer>("TerrainRenderer")
        .Field("material", &TerrainRenderer::material)
        .Field("treeDistance", &TerrainRenderer::treeDistance)
        .Field("treeBillboardDistance", &TerrainRenderer::treeBillboardDistance)
        .Field("detailObjectDistance", &TerrainRenderer::detailObjectDistance)
        .Field("detailObjectDensity", &TerrainRenderer::detailObjectDensity)
        .Field("drawTreesAndFoliage", &TerrainRenderer::drawTreesAndFoliage)
        .Field("castShadows", &TerrainRenderer::castShadows);
}

}  // namespace furrow
