// MinimapCamera: the map's camera. It hangs above the player (orthographic, looking straight
// down), turns with the player's heading or keeps north up, and draws into a render texture of
// its own with its own culling mask and no shadows. It also draws the player's arrow, seen by
// this camera only.
#pragma once
#include <cstdint>
#include <memory>

#include "core/scene_object.h"
#include "core/script.h"
#include "engine/render/camera.h"

namespace furrow {
class Material;
class Mesh;
}  // namespace furrow

namespace furrow::minimap {

class MinimapCamera : public Script {
public:
    Ref<SceneObject> target;  // unset: the object tagged "Player"
    bool headingUp = true;
    float height = 60;  // above the target; the map's overlays sit under it
    float zoom = 45;    // half the map's height in metres
    float minZoom = 20;
    float maxZoom = 160;
    int32_t textureSize = 256;
    int32_t cullingMask = ~(1 << 5);  // everything but the UI layer
    // The map is drawn on one frame in this many (1: every frame); between, the HUD shows the
    // last picture. A map creeps across a screen slowly, and half its cost goes.
    int32_t refreshEvery = 2;
    // The map draws a cheap picture: the ground, roads, fields and buildings, without trees,
    // grass or will-render work (mirrors), and without objects narrower than this (metres) in
    // both directions: fence posts, cattle, small props.
    float smallestShown = 3;
    Color backgroundColor{0.48f, 0.64f, 0.32f, 1};
    Color arrowColor{0.97f, 0.97f, 0.97f, 1};

    void OnCreate() override;
    void OnAfterFrame() override;
    void OnDestroy() override;
    void ZoomIn();
    void ZoomOut();
    static void Register();

    Camera* MapCamera() const { return camera_.Get(); }
    const std::shared_ptr<RenderTexture>& Texture() const { return texture_; }
    // The target followed this frame (nullptr when there is none).
    SceneObject* Followed() const { return followed_.Get(); }

private:
    Ref<Camera> camera_;
    Ref<SceneObject> followed_;
    std::shared_ptr<RenderTexture> texture_;
    std::shared_ptr<Mesh> arrow_;
    std::shared_ptr<Material> arrowMaterial_;
    bool saidNoTarget_ = false;
    int32_t framesToRefresh_ = 0;
};

}  // namespace furrow::minimap
