/*
 * Hangs an orthographic camera over a target and has it draw the map into a texture of its own.
 * OnCreate sets up camera, texture and arrow once; OnAfterFrame then moves the camera, copies the
 * adjustable fields into it again and queues the arrow. The zoom methods change only a field,
 * which takes effect at the next OnAfterFrame.
 */
#include "packages/minimap/minimap_camera.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/transform.h"
#include "packages/minimap/minimap_shapes.h"

namespace furrow::minimap {

void MinimapCamera::OnCreate() {
    Camera* cam = Object().GetComponent<Camera>();
    if (!cam) cam = Object().AddComponent<Camera>();
    camera_ = Ref<Camera>(cam);
    // Limits the texture to 16 pixels at least and to 1024 or the renderer's maximum, whichever is
    // smaller, at most. The field keeps the requested value, so a request for 8 draws at 16 while
    // textureSize still reads 8.
    const int size = std::clamp<int>(textureSize, 16, std::min(1024, RenderTexture::MaxSize()));
    if (size != textureSize)
        Log::Warning("The minimap's texture size " + std::to_string(textureSize) +
                     " is out of range; it draws at " + std::to_string(size) + ".");
    texture_ = std::make_shared<RenderTexture>(size, size, 16);
    texture_->name = "minimap";
    // The HUD shows the map after the scene: sampling this frame's picture there would make a
    // software rasteriser finish the whole scene first.
    texture_->sampledFrameLate = true;
    cam->targetTexture = texture_;
    cam->orthographic = true;
    cam->nearClip = 1;
    cam->farClip = height + 40;
    cam->cullingMask = cullingMask;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = backgroundColor;
    // Drawn before the cameras that show it; a camera allowed no pixel lights draws no shadows.
    cam->depth = -50;
    cam->SetPixelLightCount(0);
    cam->drawTerrainDetail = false;
    cam->sendWillRender = false;
    cam->minFootprint = smallestShown;
    arrow_ = Arrow();
    arrowMaterial_ = FlatMaterial(arrowColor);
}

void MinimapCamera::OnDestroy() {
    // The camera component may already be gone, or may stay on the object after this script; one
    // that stays must stop drawing into the map's texture.
    if (Camera* cam = camera_.Get()) cam->targetTexture = nullptr;
}

void MinimapCamera::ZoomIn() {
    // A smaller zoom covers less ground: one step takes 45 to 36, and the steps stop at minZoom.
    zoom = std::max(minZoom, zoom / 1.25f);
}

void MinimapCamera::ZoomOut() {
    zoom = std::min(maxZoom, zoom * 1.25f);
}

void MinimapCamera::OnAfterFrame() {
    Camera* cam = camera_.Get();
    if (!cam) return;
    // Counted down here, so the frame that draws is the one whose overlays were just queued.
    const bool refresh = framesToRefresh_ <= 0;
    // With refreshEvery 2 the counter goes 0 (draw, set to 1), 1 (skip, down to 0), 0 (draw). Zero
    // or a negative refreshEvery counts as 1, so every frame draws.
    framesToRefresh_ = refresh ? std::max(1, refreshEvery) - 1 : framesToRefresh_ - 1;
    cam->SetEnabled(refresh);
    SceneObject* t = target.Get();
    if (!t || !t->IsActiveInHierarchy()) t = Engine::Current().FindWithTag("Player");
    followed_ = Ref<SceneObject>(t);
    if (!t) {
        if (!saidNoTarget_) Log::Warning("The minimap camera has no player to follow.");
        // One warning for each spell without a target: the flag is cleared once a target is found
        // again.
        saidNoTarget_ = true;
        return;
    }
    saidNoTarget_ = false;
    const Transform& tt = t->GetTransform();
    const Vec3 at = tt.Position();
    const Vec3 f = tt.Forward();
    // Degrees clockwise from +z seen from above: a forward of +z gives 0 and +x gives 90.
    const float facing = std::atan2(f.x, f.z) / kDeg2Rad;
    const float heading = headingUp ? facing : 0;
    cam->orthographicSize = std::clamp(zoom, minZoom, maxZoom);
    cam->farClip = height + 40;
    cam->cullingMask = cullingMask;
    cam->backgroundColor = backgroundColor;
    cam->minFootprint = smallestShown;
    // Pitched straight down: the camera's up is the heading's forward.
    GetTransform().SetPositionAndRotation(at + Vec3{0, height, 0}, Quat::Euler(90, heading, 0));
    // The arrow scales with the zoom to keep its size on the map: at zoom 45 it is 6.3 m. It turns
    // by facing, not heading, so it still shows the direction when north stays up.
    const float size = cam->orthographicSize * 0.14f;
    DrawFor(*cam, arrow_, FlatMatrix(at + Vec3{0, height - 3, 0}, facing, size, size),
            arrowMaterial_);
}

void MinimapCamera::Register() {
    RegisterType<MinimapCamera>("MinimapCamera")
        .Field("target", &MinimapCamera::target)
        .Field("headingUp", &MinimapCamera::headingUp)
        .Field("height", &MinimapCamera::height)
        .Field("zoom", &MinimapCamera::zoom)
        .Field("minZoom", &MinimapCamera::minZoom)
        .Field("maxZoom", &MinimapCamera::maxZoom)
        .Field("textureSize", &MinimapCamera::textureSize)
        .Field("cullingMask", &MinimapCamera::cullingMask)
        .Field("refreshEvery", &MinimapCamera::refreshEvery)
        .Field("smallestShown", &MinimapCamera::smallestShown)
        .Field("backgroundColor", &MinimapCamera::backgroundColor)
        .Field("arrowColor", &MinimapCamera::arrowColor)
        .Op("ZoomIn", &MinimapCamera::ZoomIn)
        .Op("ZoomOut", &MinimapCamera::ZoomOut);
}

}  // namespace furrow::minimap
