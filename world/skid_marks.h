// SkidMarks: on a wheel's object, leaves a mark where the wheel slides sideways.
//
// Every frame it reads the wheel's current ground hit; an airborne wheel counts as not sliding
// (its last contact is never reused), and the collider of the hit is only ever held by handle.
// A sideways slip above onSlip starts a skid: a copy of skidMark is made at the contact point
// and carried along it, frame by frame, as a free object once the skid goes on; on a collider
// tagged "Road" a copy of roadFX comes along too. The skid ends when the slip falls to offSlip or
// below; between the two nothing changes. A mark still on the wheel when its skid ends stays
// where it is, and a wheel moved far in one frame (a reset) starts a new mark.
//
// The wheel keeps its newest maxMarks marks (at least 2): once it holds that many, the oldest
// fades over fadeSeconds and goes, and a new skid that finds the pool full removes the oldest at
// once, so a wheel drifting for an hour holds as many objects as after a minute. The current
// mark never fades. Marks outlive a skid but belong to the scene: they go with it.
#pragma once
#include <cstdint>
#include <vector>

#include "core/assets.h"
#include "core/handle.h"
#include "core/scene_file.h"
#include "core/script.h"
#include "engine/physics/wheel_collider.h"

namespace furrow {

class SkidMarks : public Script {
public:
    Ref<WheelCollider> CorrespondingCollider;
    AssetRef<Template> skidMark;
    float onSlip = 0.07f;
    float offSlip = 0.01f;
    bool debug = false;
    AssetRef<Template> roadFX;
    int32_t maxMarks = 24;
    float fadeSeconds = 3;

    void OnStart() override;
    void OnFrame() override;

    bool IsSkidding() const { return skiding; }
    // Live marks, oldest first (the current one last while skidding).
    int MarkCount() const;
    SceneObject* CurrentMark() const { return skid.Get(); }

    static void Register();

private:
    void StartSkid(Vec3 at, const WheelHit& hit);
    void FadeOldest();

    bool skiding = false;
    Ref<SceneObject> skid;
    Ref<SceneObject> road;
    std::vector<Ref<SceneObject>> marks_;
    float fade_ = 0;  // 0..1 of the oldest mark's fade
};

}  // namespace furrow
