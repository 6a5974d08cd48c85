/*
 * Keeps the list of enabled cameras and computes the matrices that carry world points to the
 * screen. A point passes through WorldToCameraMatrix and ProjectionMatrix, then is scaled by the
 * pixel size of the target texture or engine screen. A matrix set by hand replaces the computed
 * one in every later step. Render passes the camera to the single renderer registered through
 * SetRenderer, and does nothing without one.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "core/engine.h"
#include "core/scene_object.h"
#include "engine/render/quality_settings.h"

namespace furrow {

bool Camera::invertCulling = false;

namespace {
std::vector<Ref<Camera>>& Enabled() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}
CameraRenderer*& ActiveRenderer() {
    static CameraRenderer* renderer = nullptr;
    return renderer;
}
float Sgn(float v) {
    return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}
}  // namespace

void Camera::SetRenderer(CameraRenderer* renderer) {
    ActiveRenderer() = renderer;
}

void Camera::OnEnable() {
    auto& list = Enabled();
    // Empty references are swept out here and in OnDisable; in between the list may hold some, so
    // Main tests each one.
    std::erase_if(list, [](const Ref<Camera>& r) { return !r; });
    Ref<Camera> self(this);
    if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
}

void Camera::OnDisable() {
    Ref<Camera> self(this);
    std::erase_if(Enabled(), [&](const Ref<Camera>& r) { return r == self || !r; });
}

const std::vector<Ref<Camera>>& Camera::AllEnabled() {
    return Enabled();
}

Camera* Camera::Main() {
    for (auto& ref : Enabled()) {
        Camera* c = ref.Get();
        if (c && c->IsActiveAndEnabled() && c->Object().CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

int Camera::PixelWidth() const {
    if (targetTexture) return targetTexture->Width();
    return Engine::HasCurrent() ? Engine::Current().ScreenWidth() : 1;
}

int Camera::PixelHeight() const {
    if (targetTexture) return targetTexture->Height();
    return Engine::HasCurrent() ? Engine::Current().ScreenHeight() : 1;
}

float Camera::Aspect() const {
    int h = PixelHeight();
    return h > 0 ? static_cast<float>(PixelWidth()) / h : 1.0f;
}

Mat4 Camera::WorldToCameraMatrix() const {
    if (customView_) return view_;
    const Transform& t = GetTransform();
    // The transform's own scale is left out. The z flip makes the camera look along negative z: a
    // point 5 units ahead gets z = -5.
    return Mat4::Scale({1, 1, -1}) * Mat4::TRS(t.Position(), t.Rotation(), Vec3::One()).Inverse();
}

void Camera::SetWorldToCameraMatrix(const Mat4& m) {
    view_ = m;
    customView_ = true;
}

Mat4 Camera::ProjectionMatrix() const {
    if (customProjection_) return projection_;
    float aspect = Aspect();
    if (orthographic) {
        float h = orthographicSize, w = orthographicSize * aspect;
        return Mat4::Ortho(-w, w, -h, h, nearClip, farClip);
    }
    return Mat4::Perspective(fieldOfView, aspect, nearClip, farClip);
}

void Camera::SetProjectionMatrix(const Mat4& m) {
    projection_ = m;
    customProjection_ = true;
}

Mat4 Camera::CalculateObliqueMatrix(Vec4 clipPlane) const {
    Mat4 p = ProjectionMatrix();
    // The clip-space corner opposite the plane, brought back to camera space, fixes the scale
    // that keeps the far plane where it was.
    Vec4 q = p.Inverse() * Vec4{Sgn(clipPlane.x), Sgn(clipPlane.y), 1.0f, 1.0f};
    float d = Dot(clipPlane, q);
    if (d == 0) return p;
    Vec4 c = clipPlane * (2.0f / d);
    // Near clipping keeps points where row 2 plus row 3 is at least zero. Making that sum equal
    // the scaled plane turns clipPlane into the near plane.
    p.SetRow(2, c - p.GetRow(3));
    return p;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 cam = WorldToCameraMatrix().MultiplyPoint3x4(world);
    Vec4 clip = ProjectionMatrix() * Vec4{cam.x, cam.y, cam.z, 1};
    float w = clip.w != 0 ? clip.w : 1;
    // Maps clip range -1..1 to 0..1: x = 5 with w = 10 gives 0.75. The z is the distance ahead,
    // negative behind the camera.
    return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, -cam.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    return {v.x * PixelWidth(), v.y * PixelHeight(), v.z};
}

void Camera::Render() {
    if (CameraRenderer* r = ActiveRenderer()) r->RenderCamera(*this);
}

int Camera::PixelLightCount() const {
    // A negative pixelLights_ defers to the quality settings; 0 is a real count.
    return pixelLights_ >= 0 ? pixelLights_ : QualitySettings::Current().pixelLightCount;
}

}  // namespace furrow
