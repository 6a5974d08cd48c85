// TerrainDeformerWithDetection: a plough that digs into the terrain while it drives.
//
// Each frame with digging on, a ray goes 2 m straight down from the plough; when the first solid
// surface it meets is tagged "Terrain", a round dent with a softened rim is pressed into that
// terrain's heights under the hit: its collider follows at the next physics step and its drawn
// surface at once, in place. Depths are in the height map's normalised units (fractions of the
// terrain's height range) per 1/60 s of scaled game time, so a dent grows at the same rate at any
// frame rate and not at all while the game is frozen. Key P or ToggleDigging switches digging;
// SetDigging sets it (the autopilot's route along a field).
#pragma once
#include <cstdint>
#include <memory>

#include "core/handle.h"
#include "core/math.h"
#include "core/script.h"
#include "engine/physics/terrain.h"

namespace furrow {

class SceneObject;
class Text;

class TerrainDeformerWithDetection : public Script {
public:
    Ref<Terrain> terrain;
    Ref<SceneObject> plowTransform;
    int32_t digRadius = 5;  // samples; used within 1..kMaxRadius
    float digDepth = 0.005f;
    float raiseHeight = 0.002f;
    bool isDigging = false;
    Ref<Text> digLabel;  // optional: shows "DIG: ON" or "DIG: OFF"

    static constexpr float kProbeLength = 2;
    static constexpr float kReferenceFrame = 1.0f / 60;
    static constexpr int32_t kMaxRadius = 32;

    void ToggleDigging() { isDigging = !isDigging; }
    void SetDigging(bool on) { isDigging = on; }
    // Whether the last frame's probe dug, and the ground point it dug at.
    bool HasDug() const { return dug_; }
    Vec3 LastDigPoint() const { return lastDig_; }

    // One dent centred on the sample nearest `plowPosition` (world x, z): samples closer than
    // `radius` sink by f·depth and, beyond 0.7·radius, rise by f·raise, f = 1 − distance/radius.
    // The part past the terrain's edge is left out; the rest stays where it belongs. Heights stay
    // in 0..1. Allocates nothing once a dent of this radius has been made.
    void DeformAndPushSoil(Vec3 plowPosition, int32_t radius, float depth, float raise);

    void OnStart() override;
    void OnFrame() override;
    static void Register();

private:
    std::shared_ptr<TerrainData> terrainData;
    HeightWindow window_;
    bool warned_ = false;
    int shown_ = -1;  // the state digLabel shows, -1 before the first frame
    bool dug_ = false;
    Vec3 lastDig_;
};

}  // namespace furrow
