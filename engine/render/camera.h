// Camera: renders the scene from its object's placement into the screen or a render texture.
//
// Camera space is OpenGL's: world-to-camera = S(1, 1, −1) · inverse(TRS without scale), so the
// camera looks along −z; projections are OpenGL's. Enabled cameras render every frame in depth
// order (lower first); a disabled camera renders only when Render() is called. Objects whose
// layer bit is not in cullingMask are skipped. Both matrices can be overridden by scripts (e.g. a
// mirror's reflection camera) until reset.
#pragma once
#include <memory>
#include <vector>

#include "core/math.h"
#include "core/reflection.h"
#include "core/script.h"
#include "engine/render/texture.h"

namespace furrow {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
FURROW_ENUM(CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing")

class Camera;

// What Camera::Render() calls; the GL renderer installs itself while it lives.
class CameraRenderer {
public:
    virtual ~CameraRenderer() = default;
    virtual void RenderCamera(Camera& camera) = 0;
};

class Camera : public Script {
public:
    bool orthographic = false;
    float fieldOfView = 60;      // vertical, degrees
    float orthographicSize = 5;  // half the view height in metres
    float nearClip = 0.3f;
    float farClip = 1000;
    int32_t cullingMask = -1;  // bit per layer
    float depth = 0;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    std::shared_ptr<RenderTexture> targetTexture;  // nullptr: the screen
    // A cheap picture (a map seen from above) leaves out terrain trees and details, renderers
    // whose world box is narrower than minFootprint metres along both x and z, and the
    // OnWillRender hooks (a mirror then shows the reflection it last drew). Merged static
    // scenery and immediate draws always show.
    bool drawTerrainDetail = true;
    float minFootprint = 0;
    bool sendWillRender = true;

    // Width over height of the target (the render texture or the screen).
    float Aspect() const;
    int PixelWidth() const;
    int PixelHeight() const;

    Mat4 WorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Mat4& m);
    void ResetWorldToCameraMatrix() { customView_ = false; }
    Mat4 ProjectionMatrix() const;
    void SetProjectionMatrix(const Mat4& m);
    void ResetProjectionMatrix() { customProjection_ = false; }
    // Projection · world-to-camera.
    Mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }
    // The current projection with its near plane replaced by clipPlane (camera space, plane
    // (n, d) with n·p + d = 0, the kept side positive): the standard oblique near-plane formula.
    Mat4 CalculateObliqueMatrix(Vec4 clipPlane) const;

    // World point to pixels (origin bottom left, z = distance in front of the camera).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // World point to (0..1, 0..1, distance).
    Vec3 WorldToViewportPoint(Vec3 world) const;

    // Renders this camera now, enabled or not (a no-op without a GL renderer).
    void Render();
    // The per-pixel light count this camera renders with: the quality level's unless set here.
    // The sun's shadow is per-pixel light work, so a camera allowed none draws no shadows.
    int PixelLightCount() const;
    // A count of its own (a reflection camera renders with none); negative follows the quality
    // level again.
    void SetPixelLightCount(int count) { pixelLights_ = count < 0 ? -1 : count; }

    // The first enabled camera on an active object tagged "MainCamera", or nullptr.
    static Camera* Main();
    // Every enabled camera on an active object, in the order they were enabled.
    static const std::vector<Ref<Camera>>& AllEnabled();
    // Flips which faces are culled for every camera (reflection cameras draw mirrored).
    static bool invertCulling;
    static void SetRenderer(CameraRenderer* renderer);

    void OnEnable() override;
    void OnDisable() override;

private:
    bool customView_ = false;
    bool customProjection_ = false;
    int pixelLights_ = -1;
    Mat4 view_;
    Mat4 projection_;
};

}  // namespace furrow
