#include "world/mirror_reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"

namespace furrow {

namespace {
constexpr int kNeverReflectedLayer = 4;
constexpr const char* kReflectionTex = "_ReflectionTex";
// A reflection needs no more texels than the screen has; past this the GL's own limit (16384 on
// the software rasteriser) would let one mirror take a gigabyte.
constexpr int kLargestTexture = 2048;

// Clears the shared flag however the pass leaves.
struct InsideRendering {
    bool& flag;
    explicit InsideRendering(bool& f) : flag(f) { flag = true; }
    ~InsideRendering() { flag = false; }
};
}  // namespace

bool MirrorReflection::s_InsideRendering = false;

void MirrorReflection::OnWillRender(Camera& cam) {
    if (!IsActiveAndEnabled()) return;
    MeshRenderer* rend = GetComponent<MeshRenderer>();
    if (!rend || !rend->IsEnabled() || rend->materials.empty() || !rend->materials[0].Shared())
        return;
    if (s_InsideRendering) return;
    InsideRendering guard(s_InsideRendering);

    Camera* reflectionCamera = CreateMirrorObjects(cam);
    if (!reflectionCamera) return;

    Vec3 pos = GetTransform().Position();
    Vec3 normal = GetTransform().Up();

    int oldPixelLightCount = reflectionCamera->PixelLightCount();
    if (m_DisablePixelLights) reflectionCamera->SetPixelLightCount(0);

    UpdateCameraModes(cam, reflectionCamera);

    float d = -Dot(normal, pos) - m_ClipPlaneOffset;
    Vec4 reflectionPlane{normal.x, normal.y, normal.z, d};
    Mat4 reflection = CalculateReflectionMatrix(reflectionPlane);
    Vec3 oldPos = cam.GetTransform().Position();
    Vec3 newPos = reflection.MultiplyPoint(oldPos);
    reflectionCamera->SetWorldToCameraMatrix(cam.WorldToCameraMatrix() * reflection);

    // Nothing behind the mirror's surface may show in it: the near plane is the mirror plane.
    Vec4 clipPlane = CameraSpacePlane(*reflectionCamera, pos, normal, 1.0f);
    reflectionCamera->SetProjectionMatrix(cam.CalculateObliqueMatrix(clipPlane));

    reflectionCamera->cullingMask = static_cast<int32_t>(static_cast<uint32_t>(m_ReflectLayers) &
                                                         ~(1u << kNeverReflectedLayer));
    reflectionCamera->targetTexture = m_ReflectionTexture;

    // A reflection flips handedness, so the faces to cull swap too.
    Camera::invertCulling = true;
    Transform& rt = reflectionCamera->GetTransform();
    rt.SetPosition(newPos);
    Vec3 euler = cam.GetTransform().EulerAngles();
    rt.SetEulerAngles({0, euler.y, euler.z});
    reflectionCamera->Render();
    rt.SetPosition(oldPos);
    Camera::invertCulling = false;

    // Handed to this renderer alone: materials are shared by name across every mirror that uses
    // them, so setting the texture on them would show one mirror's reflection in all of them.
    bool wanted = false;
    for (const auto& m : rend->materials)
        if (m.Shared() && m.Shared()->HasProperty(kReflectionTex)) wanted = true;
    if (wanted) rend->EditPropertyBlock().SetTexture(kReflectionTex, m_ReflectionTexture);

    if (m_DisablePixelLights) reflectionCamera->SetPixelLightCount(oldPixelLightCount);
}

void MirrorReflection::OnDisable() {
    if (MeshRenderer* rend = GetComponent<MeshRenderer>()) {
        // The renderer's block would otherwise keep the texture alive.
        if (rend->PropertyBlock().GetTexture(kReflectionTex))
            rend->EditPropertyBlock().SetTexture(kReflectionTex, nullptr);
    }
    m_ReflectionTexture.reset();
    m_OldReflectionTextureSize = 0;
    bool live = Engine::HasCurrent();
    for (auto& [viewer, reflection] : m_ReflectionCameras) {
        Camera* c = reflection.Get();
        if (!c) continue;
        c->targetTexture.reset();  // a destroyed camera lingers until the frame ends
        if (live) Engine::Current().DestroyNow(&c->Object());
    }
    m_ReflectionCameras.clear();
}

int MirrorReflection::ReflectionCameraCount() const {
    int n = 0;
    for (const auto& [viewer, reflection] : m_ReflectionCameras)
        if (reflection) ++n;
    return n;
}

void MirrorReflection::DropOrphans() {
    for (auto it = m_ReflectionCameras.begin(); it != m_ReflectionCameras.end();) {
        if (Ref<Camera>::FromRawId(it->first)) {
            ++it;
            continue;
        }
        // Called while a camera renders: the object goes at the end of the frame.
        if (Camera* c = it->second.Get()) {
            c->targetTexture.reset();
            Engine::Current().Destroy(&c->Object());
        }
        it = m_ReflectionCameras.erase(it);
    }
}

Camera* MirrorReflection::CreateMirrorObjects(Camera& currentCamera) {
    if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
        m_ReflectionTexture.reset();
        int limit = std::min(RenderTexture::MaxSize(), kLargestTexture);
        int size = std::clamp(m_TextureSize, 1, limit);
        if (size != m_TextureSize)
            Log::Warning("MirrorReflection on " + Object().Path() + ": texture size " +
                         std::to_string(m_TextureSize) + " is outside 1.." + std::to_string(limit) +
                         ", using " + std::to_string(size));
        m_ReflectionTexture = std::make_shared<RenderTexture>(size, size, 16);
        m_ReflectionTexture->name = "__MirrorReflection" + std::to_string(Id());
        // Drawn during the scene's own pass: sampling it in that same pass would make a
        // software rasteriser finish everything queued before the mirror's draw.
        m_ReflectionTexture->sampledFrameLate = true;
        m_OldReflectionTextureSize = m_TextureSize;
    }

    DropOrphans();
    Ref<Camera> viewer(&currentCamera);
    auto it = m_ReflectionCameras.find(viewer.RawId());
    if (it != m_ReflectionCameras.end() && it->second) return it->second.Get();

    SceneObject* go =
        Engine::Current().CreateObject("Mirror Refl Camera id" + std::to_string(Id()) + " for " +
                                       std::to_string(currentCamera.Id()));
    if (!go) return nullptr;
    Camera* reflectionCamera = go->AddComponent<Camera>();
    if (!reflectionCamera) return nullptr;
    reflectionCamera->SetEnabled(false);
    go->GetTransform().SetPositionAndRotation(GetTransform().Position(), GetTransform().Rotation());
    m_ReflectionCameras[viewer.RawId()] = Ref<Camera>(reflectionCamera);
    return reflectionCamera;
}

void MirrorReflection::UpdateCameraModes(const Camera& src, Camera* dest) {
    if (!dest) return;
    dest->clearFlags = src.clearFlags;
    dest->backgroundColor = src.backgroundColor;
    dest->farClip = src.farClip;
    dest->nearClip = src.nearClip;
    dest->orthographic = src.orthographic;
    dest->fieldOfView = src.fieldOfView;
    dest->orthographicSize = src.orthographicSize;
}

Mat4 MirrorReflection::CalculateReflectionMatrix(Vec4 p) {
    Mat4 r = Mat4::Zero();
    r.m[0][0] = 1 - 2 * p.x * p.x;
    r.m[0][1] = -2 * p.x * p.y;
    r.m[0][2] = -2 * p.x * p.z;
    r.m[0][3] = -2 * p.w * p.x;
    r.m[1][0] = -2 * p.y * p.x;
    r.m[1][1] = 1 - 2 * p.y * p.y;
    r.m[1][2] = -2 * p.y * p.z;
    r.m[1][3] = -2 * p.w * p.y;
    r.m[2][0] = -2 * p.z * p.x;
    r.m[2][1] = -2 * p.z * p.y;
    r.m[2][2] = 1 - 2 * p.z * p.z;
    r.m[2][3] = -2 * p.w * p.z;
    r.m[3][3] = 1;
    return r;
}

Vec4 MirrorReflection::CameraSpacePlane(const Camera& cam, Vec3 pos, Vec3 normal,
                                        float sideSign) const {
    Vec3 offsetPos = pos + normal * m_ClipPlaneOffset;
    Mat4 m = cam.WorldToCameraMatrix();
    Vec3 cpos = m.MultiplyPoint(offsetPos);
    Vec3 cnormal = m.MultiplyVector(normal);
    float len = cnormal.Length();
    cnormal = len > 0.00001f ? cnormal * (sideSign / len) : Vec3::Zero();
    return {cnormal.x, cnormal.y, cnormal.z, -Dot(cpos, cnormal)};
}

void MirrorReflection::Register() {
    RegisterType<MirrorReflection>("MirrorReflection")
        .Field("m_DisablePixelLights", &MirrorReflection::m_DisablePixelLights)
        .Field("m_TextureSize", &MirrorReflection::m_TextureSize)
        .Field("m_ClipPlaneOffset", &MirrorReflection::m_ClipPlaneOffset)
        .Field("m_ReflectLayers", &MirrorReflection::m_ReflectLayers);
}

}  // namespace furrow
