// The places the game's camera attaches to: anchors inside the vehicle model (hood, wheel) and
// the two scene-wide rigs (fixed roadside spot, cinematic orbit), plus the bounds measure.
//
// The rigs are single-instance: Instance() returns the scene's rig and makes one (on a new root
// object of the type's name) when there is none, so it never yields none while an Engine runs.
// Rigs follow the scene manager's active player vehicle and do nothing without one, unless a
// subject is set (SetRigSubject).
#pragma once
#include "core/math.h"
#include "core/script.h"

namespace furrow {
class Transform;
}  // namespace furrow

namespace furrow::vehicle {

// Where the hood view sits. It follows the vehicle's tilt with a short lag that smooths the
// bumps; Settle() puts it back at rest on the vehicle at once.
class HoodCamera : public Script {
public:
    float stiffness = 10;  // 1/s; how quickly the anchor takes up the vehicle's tilt

    void Settle();

    void OnCreate() override;
    void OnFrame() override;
    static void Register();

private:
    Quat restLocalRotation_;
    Quat shown_;
    bool hasShown_ = false;
};

// Where the wheel view sits; a plain anchor.
class WheelCamera : public Script {
public:
    static void Register();
};

// A roadside spot ahead of the vehicle. While `canTrackNow` it turns to face the vehicle every
// frame, and moves on (ChangePosition) once the vehicle is farther than `maxDistance` or no
// longer in sight (checked every `checkInterval` seconds with one line cast).
class FixedCamera : public Script {
public:
    bool canTrackNow = false;
    float distanceAhead = 30;  // metres ahead of the vehicle along its travel
    float sideOffset = 7;      // metres to the side of its path
    float height = 2.5f;       // metres above the ground
    float maxDistance = 60;
    float checkInterval = 0.25f;
    int32_t obstacleMask = -5;  // every layer but "ignore ray casts"

    static FixedCamera& Instance();
    // Moves to a new roadside spot that sees the vehicle (the first of a few candidates ahead and
    // to either side whose line of sight is clear; the first candidate when none is).
    void ChangePosition();
    // Whether the vehicle can be seen from `spot` (nothing but the vehicle itself in between).
    bool Sees(Vec3 spot) const;

    void OnFrame() override;
    static void Register();

private:
    float sinceCheck_ = 0;
    bool wasTracking_ = false;
};

// A rig that follows the vehicle while its child "Pivot" circles it, looking at it; the view
// widens and narrows between minFieldOfView and maxFieldOfView as it goes round.
class CinematicCamera : public Script {
public:
    Ref<SceneObject> pivot;
    float targetFOV = 30;
    float radius = 12;
    float height = 3;
    float orbitSpeed = 12;  // degrees per second
    float minFieldOfView = 25;
    float maxFieldOfView = 45;

    static CinematicCamera& Instance();
    Transform& Pivot();
    float TargetFieldOfView() const { return targetFOV; }

    void OnCreate() override;
    void OnFrame() override;
    static void Register();

private:
    float angle_ = 0;
};

// While set and active, the rigs follow `subject` instead of the player's vehicle (a drive shown
// again from its poses has no vehicle of its own); null follows the player again. Held weakly.
void SetRigSubject(SceneObject* subject);

// The largest side, in metres, of the box around the render bounds of `root` and every active
// descendant (enabled MeshRenderers); colliders' bounds stand in when there is no renderer at
// all; 0 when there is neither.
float MeasureBounds(const Transform& root);
// The world box itself, by the same rule; false (box untouched) when there is nothing to measure.
bool BoundsBox(const Transform& root, Bounds& box);

}  // namespace furrow::vehicle
