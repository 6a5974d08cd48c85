// The sun's shadow map: a box fitted round the camera's view up to the shadow distance, and the
// depth pass of the casters into it.
#include <algorithm>
#include <cmath>

#include "engine/render/gl_renderer_internal.h"
#include "engine/render/light.h"
#include "engine/render/quality_settings.h"

namespace furrow {

// Fits the sun's shadow box around the camera's view up to the shadow distance.
bool GlRenderer::Impl::PrepareShadow(Camera& cam, Light* sun, Frustum& shadowFrustum,
                                     Mat4& lightViewProj) {
    const QualityLevel& q = QualitySettings::Current();
    if (!sun || sun->shadows == LightShadows::None || q.shadowResolution <= 0 ||
        sun->shadowStrength <= 0)
        return false;
    if (shadowSize != q.shadowResolution) {
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
        shadowSize = q.shadowResolution;
        shadowTex = gl::MakeDepthTexture(shadowSize);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    }
    float farD = std::min(cam.farClip, q.shadowDistance);
    float nearD = cam.nearClip;
    if (farD <= nearD) return false;
    Mat4 camToWorld = view.Inverse();
    Vec3 corners[8];
    int n = 0;
    for (int s = 0; s < 2; ++s) {
        float d = s == 0 ? nearD : farD;
        float hh, hw;
        if (cam.orthographic) {
            hh = cam.orthographicSize;
            hw = hh * cam.Aspect();
        } else {
            hh = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad) * d;
            hw = hh * cam.Aspect();
        }
        for (int k = 0; k < 4; ++k)
            corners[n++] =
                camToWorld.MultiplyPoint3x4({(k & 1) ? hw : -hw, (k & 2) ? hh : -hh, -d});
    }
    Vec3 center;
    for (auto& c : corners) center += c;
    center /= 8.0f;
    float radius = 0;
    for (auto& c : corners) radius = std::max(radius, Distance(c, center));
    radius = std::ceil(radius);
    Quat rot =
        Quat::LookRotation(sunDir, std::fabs(sunDir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    // Snap the centre to whole texels in light space so the map does not shimmer as the camera
    // moves.
    float texel = 2 * radius / shadowSize;
    Vec3 local = rot.Inverse() * center;
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    center = rot * local;
    Mat4 lightView = Mat4::Scale({1, 1, -1}) * Mat4::TRS(center, rot, Vec3::One()).Inverse();
    float back = std::max(radius, 80.0f);
    Mat4 lightProj = Mat4::Ortho(-radius, radius, -radius, radius, -back, radius);
    lightViewProj = lightProj * lightView;
    shadowFrustum = FrustumOf(lightViewProj);
    shadowReach = FrustumOf(proj * view);
    Vec3 forward = cam.GetTransform().Forward();
    shadowReach.planes[5] = {-forward, Dot(forward, cam.GetTransform().Position()) + farD};
    shadowSweep = sunDir * (back + radius);
    shadowTexel = 2 * radius / static_cast<float>(shadowSize);
    Mat4 bias = Mat4::TRS({0.5f, 0.5f, 0.5f}, Quat::Identity(), {0.5f, 0.5f, 0.5f});
    shadowMatrix = bias * lightViewProj;
    shadowBias = sun->shadowBias / (radius + back);
    shadowParams = {sun->shadowStrength, 1.0f / shadowSize,
                    sun->shadows == LightShadows::Soft && q.softShadows ? 1.0f : 0.0f, farD};
    return true;
}

bool GlRenderer::Impl::CastsIntoView(const Frustum& shadowFrustum, const Bounds& b) const {
    // Smaller than a texel of the map, it would darken nothing.
    if (std::max({b.extents.x, b.extents.y, b.extents.z}) * 2 < shadowTexel) return false;
    if (FarCaster(b) && !CastsFromAfar(b)) return false;
    if (!shadowFrustum.Visible(b)) return false;
    // The box swept along the sun's direction: outside a plane only when both ends are.
    for (const Plane& p : shadowReach.planes) {
        float r = std::fabs(p.n.x) * b.extents.x + std::fabs(p.n.y) * b.extents.y +
                  std::fabs(p.n.z) * b.extents.z;
        float d = Dot(p.n, b.center) + p.d;
        if (std::max(d, d + Dot(p.n, shadowSweep)) + r < 0) return false;
    }
    return true;
}

void GlRenderer::Impl::DrawShadowMap(PassLists& lists, const Mat4& lightViewProj) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Back faces are hidden behind front faces from the sun too: culling them halves the fill.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    float time = static_cast<float>(engine.TimeData().gameTime);
    for (const DrawItem& item : lists.casters) {
        bool foliage = item.material->Kind() == ShaderKind::Foliage;
        bool inst = item.instanceCount > 0;
        SceneProgram& p = item.mergedFoliage ? mergedFoliageDepth : depth[foliage][inst];
        if (foliage) glDisable(GL_CULL_FACE);  // two-sided
        glUseProgram(p.id);
        if (p.globalsSerial != passSerial) {
            p.globalsSerial = passSerial;
            Uniform(p.uViewProj, lightViewProj);
            Uniform(p.uView, Mat4::Identity());
            Uniform(p.uShadowMatrix, Mat4::Identity());
            if (p.uTime >= 0) glUniform1f(p.uTime, time);
        }
        DrawGeometry(p, item, true);
        if (foliage) glEnable(GL_CULL_FACE);
        ++stats.shadowDrawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace furrow
