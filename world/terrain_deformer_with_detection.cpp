/*
 * Lowers terrain heights under a plough. OnFrame handles the key and the label, then probes
 * downwards and, on tagged ground, calls DeformAndPushSoil with amounts scaled by frame time. That
 * method maps the world point to a height sample, edits a clipped window of heights, and passes
 * the same window to the terrain data and to the renderer. It can also be called directly, without
 * the probe or the digging switch. window_ is reused between dents to avoid allocation.
 */
#include "world/terrain_deformer_with_detection.h"

#include <algorithm>
#include <cmath>

#include "core/input.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "core/ui.h"
#include "engine/physics/physics_world.h"
#include "engine/render/terrain_renderer.h"

namespace furrow {

void TerrainDeformerWithDetection::OnStart() {
    if (Terrain* t = terrain.Get()) terrainData = t->SharedData();
    const int32_t r = std::clamp(digRadius, 1, kMaxRadius);
    // The reserve slightly exceeds the largest window, which is 2r − 1 samples wide: r = 5
    // reserves 100 values and uses at most 81.
    window_.values.reserve(static_cast<size_t>(2 * r) * (2 * r));
}

void TerrainDeformerWithDetection::OnFrame() {
    // Cleared before the early returns below, so HasDug() does not keep reporting an older dig.
    dug_ = false;
    if (Input::GetKeyDown(Key::P)) ToggleDigging();
    // The label is compared with the state rather than updated in the toggle, so SetDigging and
    // direct writes to isDigging show up too. The initial −1 matches neither state and forces the
    // first write.
    if (Text* label = digLabel.Get(); label && shown_ != static_cast<int>(isDigging)) {
        shown_ = static_cast<int>(isDigging);
        label->text = isDigging ? "DIG: ON" : "DIG: OFF";
    }
    if (!isDigging) return;
    const float dt = Time::Delta();
    SceneObject* plough = plowTransform.Get();
    PhysicsWorld* world = PhysicsWorld::Current();
    if (dt <= 0 || !plough || !terrain.Get() || !world) {
        // Only a missing plough or terrain is reported, and just once; a frame without time or a
        // physics world is skipped silently.
        if (!warned_ && (!plough || !terrain.Get()))
            Log::Warning("TerrainDeformerWithDetection on \"" + Object().Path() +
                         "\": needs its terrain and plough to dig.");
        warned_ = warned_ || !plough || !terrain.Get();
        return;
    }
    RaycastHit hit;
    // Triggers (checkpoints, zones) are not ground: the probe looks through them.
    if (!world->Raycast(plough->GetTransform().Position(), Vec3{0, -1, 0}, kProbeLength, hit,
                        kDefaultMask, false))
        return;
    const SceneObject* ground = hit.object.Get();
    if (!ground || !ground->CompareTag("Terrain")) return;
    // At 30 frames per second the scale is 2, so a digDepth of 0.005 becomes 0.01 per frame, which
    // is 0.3 per second, as at 60.
    const float scale = dt / kReferenceFrame;
    DeformAndPushSoil(hit.point, digRadius, digDepth * scale, raiseHeight * scale);
    dug_ = true;
    lastDig_ = hit.point;
}

void TerrainDeformerWithDetection::DeformAndPushSoil(Vec3 plowPosition, int32_t radius, float depth,
                                                     float raise) {
    Terrain* t = terrain.Get();
    if (!t) return;
    // Covers a terrain assigned after OnStart, or a call made before it.
    if (!terrainData) terrainData = t->SharedData();
    TerrainData& data = *terrainData;
    const int32_t r = std::clamp(radius, 1, kMaxRadius);
    const int res = data.HeightmapResolution();
    const Vec3 origin = t->GetTransform().Position(), size = data.Size();
    // Sample k lies at k / (res − 1) of the terrain's extent: the nearest sample to the point.
    const float u = (plowPosition.x - origin.x) / size.x * static_cast<float>(res - 1);
    const float v = (plowPosition.z - origin.z) / size.z * static_cast<float>(res - 1);
    // The range is tested before rounding, because lround has no usable result for values outside
    // its integer type. The margin of r admits a centre off the map whose dent may still reach in.
    if (!std::isfinite(u) || !std::isfinite(v) || u < -r || v < -r || u > res - 1 + r ||
        v > res - 1 + r)
        return;
    const int cx = static_cast<int>(std::lround(u)), cz = static_cast<int>(std::lround(v));
    // Samples at distance r or more are untouched, so the window is the 2r − 1 around the centre,
    // clipped to the map in absolute sample numbers (nothing shifts at an edge).
    const int x0 = std::max(cx - r + 1, 0), z0 = std::max(cz - r + 1, 0);
    // With cx = 2 and r = 5 the window is samples 0 to 6; distances below still use cx, so
    // clipping does not move the dent.
    const int x1 = std::min(cx + r - 1, res - 1), z1 = std::min(cz + r - 1, res - 1);
    if (x0 > x1 || z0 > z1) return;
    data.GetHeights(x0, z0, x1 - x0 + 1, z1 - z0 + 1, window_);
    const float rf = static_cast<float>(r);
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x - cx), dz = static_cast<float>(z - cz);
            const float dist = std::sqrt(dx * dx + dz * dz);
            if (dist >= rf) continue;
            const float f = std::clamp(1 - dist / rf, 0.0f, 1.0f);
            float& h = window_.At(x - x0, z - z0);
            h -= f * depth;
            // The rim sinks less rather than rising above its surroundings when raise is smaller
            // than depth: with r = 5, depth 0.005 and raise 0.002, a sample at distance 4 has f =
            // 0.2 and changes by −0.001 + 0.0004 = −0.0006.
            if (dist > 0.7f * rf) h += f * raise;
            h = std::clamp(h, 0.0f, 1.0f);
        }
    }
    // The data is stored before the view is updated, and both receive the same clamped values, so
    // the drawn surface matches the heights.
    data.SetHeights(x0, z0, window_);
    if (auto* view = t->GetComponent<TerrainRenderer>())
        view->UpdateHeights(x0, z0, window_.width, window_.height, window_.values.data());
}

void TerrainDeformerWithDetection::Register() {
    RegisterType<TerrainDeformerWithDetection>("TerrainDeformerWithDetection")
        .Field("terrain", &TerrainDeformerWithDetection::terrain)
        .Field("plowTransform", &TerrainDeformerWithDetection::plowTransform)
        .Field("digRadius", &TerrainDeformerWithDetection::digRadius)
        .Field("digDepth", &TerrainDeformerWithDetection::digDepth)
        .Field("raiseHeight", &TerrainDeformerWithDetection::raiseHeight)
        .Field("isDigging", &TerrainDeformerWithDetection::isDigging)
        .Field("digLabel", &TerrainDeformerWithDetection::digLabel)
        .Op("ToggleDigging", &TerrainDeformerWithDetection::ToggleDigging)
        .Op("SetDigging", &TerrainDeformerWithDetection::SetDigging);
}

}  // namespace furrow
