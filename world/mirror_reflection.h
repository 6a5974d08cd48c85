// MirrorReflection: makes its object's flat surface a live mirror.
//
// Whenever a camera is about to draw the object, the scene is drawn once more from that camera
// reflected through the mirror plane (through the object's position, normal its up axis) into a
// square render texture, which the object's "Mirror" materials sample at screen position as
// "_ReflectionTex". One hidden reflection camera per viewing camera; one texture per mirror. A
// reflection never renders another reflection (one flag for every mirror).
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/handle.h"
#include "core/math.h"
#include "core/script.h"

namespace furrow {

class Camera;
class RenderTexture;

class MirrorReflection : public Script {
public:
    bool m_DisablePixelLights = true;
    int32_t m_TextureSize = 256;  // drawn at 1..min(GL limit, 2048); outside, one log line
    float m_ClipPlaneOffset = 0.07f;
    int32_t m_ReflectLayers = -1;

    void OnWillRender(Camera& camera) override;
    void OnDisable() override;
    static void Register();

    // For tests and tools: the texture (nullptr before the first pass) and the live reflection
    // cameras.
    const std::shared_ptr<RenderTexture>& ReflectionTexture() const { return m_ReflectionTexture; }
    int ReflectionCameraCount() const;
    static bool IsInsideRendering() { return s_InsideRendering; }

    static Mat4 CalculateReflectionMatrix(Vec4 plane);

private:
    Camera* CreateMirrorObjects(Camera& currentCamera);
    static void UpdateCameraModes(const Camera& src, Camera* dest);
    Vec4 CameraSpacePlane(const Camera& cam, Vec3 pos, Vec3 normal, float sideSign) const;
    // Reflection cameras of viewing cameras that are gone.
    void DropOrphans();

    // Keyed by the viewing camera's handle: the entry of a destroyed camera can be found and
    // dropped, and a new camera at the same address never inherits it.
    std::map<uint64_t, Ref<Camera>> m_ReflectionCameras;
    std::shared_ptr<RenderTexture> m_ReflectionTexture;
    int32_t m_OldReflectionTextureSize = 0;
    static bool s_InsideRendering;
};

}  // namespace furrow
