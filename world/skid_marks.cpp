#include "world/skid_marks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "engine/physics/collider.h"
#include "world/skid_trail.h"

namespace furrow {

namespace {
// Farther than a wheel goes in a frame at any speed the game reaches.
constexpr float kMaxStep = 4;

int Capacity(int32_t maxMarks) {
    return std::clamp<int32_t>(maxMarks, 2, 1024);
}
}  // namespace

void SkidMarks::OnStart() {
    marks_.reserve(static_cast<size_t>(Capacity(maxMarks)));
}

int SkidMarks::MarkCount() const {
    int n = 0;
    for (const Ref<SceneObject>& m : marks_) n += m.IsValid() ? 1 : 0;
    return n;
}

void SkidMarks::OnFrame() {
    // Marks the scene destroyed by other means leave the pool.
    std::erase_if(marks_, [](const Ref<SceneObject>& m) { return !m.IsValid(); });
    if (static_cast<int>(marks_.size()) >= Capacity(maxMarks)) FadeOldest();

    WheelCollider* wheel = CorrespondingCollider.Get();
    if (!wheel) return;
    WheelHit hit;
    // In the air there is no contact: the slip of the last one would paint a mark in the sky.
    bool grounded = wheel->GetGroundHit(hit);
    float slip = grounded ? hit.sidewaysSlip : 0.0f;
    if (debug) Log::Info(std::to_string(slip));
    float s = std::fabs(slip);
    if (s > onSlip) {
        // A wheel put somewhere else (a reset) starts a new mark: the old one would draw a
        // line across the map to it.
        SceneObject* current = skid.Get();
        if (skiding && current &&
            (current->GetTransform().Position() - hit.point).Length() > kMaxStep)
            skiding = false;
        if (skiding) {
            if (SceneObject* mark = current) {
                mark->GetTransform().SetParent(nullptr);
                mark->GetTransform().SetPosition(hit.point);
            }
            if (SceneObject* fx = road.Get()) {
                fx->GetTransform().SetParent(nullptr);
                fx->GetTransform().SetPosition(hit.point);
            }
            return;
        }
        StartSkid(hit.point, hit);
    } else if (s <= offSlip && skiding) {
        skiding = false;
        // A mark still riding on the wheel (a skid of one frame) is left where it is, or it
        // would draw the rest of the drive.
        for (SceneObject* left : {skid.Get(), road.Get()}) {
            if (left && left->GetTransform().Parent() == &GetTransform())
                left->GetTransform().SetParent(nullptr);
        }
    }
}

void SkidMarks::StartSkid(Vec3 at, const WheelHit& hit) {
    const Template* source = skidMark.Get();
    if (!source) return;
    Engine& engine = Engine::Current();
    if (static_cast<int>(marks_.size()) >= Capacity(maxMarks)) {
        if (SceneObject* oldest = marks_.front().Get()) engine.Destroy(oldest);
        marks_.erase(marks_.begin());
        fade_ = 0;
    }
    Transform& wheelObject = GetTransform();
    Quat rotation = wheelObject.Rotation();
    SceneObject* mark = engine.Instantiate(*source, at, rotation, &wheelObject);
    if (!mark) return;
    mark->SetName("skid");
    skid = mark;
    marks_.push_back(skid);
    Collider* ground = hit.collider.Get();
    if (ground && ground->Object().CompareTag("Road")) {
        if (const Template* fx = roadFX.Get())
            road = engine.Instantiate(*fx, at, rotation, &wheelObject);
    }
    skiding = true;
}

void SkidMarks::FadeOldest() {
    SceneObject* oldest = marks_.front().Get();
    if (!oldest || (skiding && marks_.front() == skid)) return;
    fade_ += fadeSeconds > 0 ? Time::Delta() / fadeSeconds : 1.0f;
    if (fade_ >= 1) {
        Engine::Current().Destroy(oldest);
        marks_.erase(marks_.begin());
        fade_ = 0;
        return;
    }
    if (SkidTrail* trail = oldest->GetComponent<SkidTrail>()) trail->SetAlpha(1 - fade_);
}

void SkidMarks::Register() {
    RegisterType<SkidMarks>("SkidMarks")
        .Field("CorrespondingCollider", &SkidMarks::CorrespondingCollider)
        .Field("skidMark", &SkidMarks::skidMark)
        .Field("onSlip", &SkidMarks::onSlip)
        .Field("offSlip", &SkidMarks::offSlip)
        .Field("debug", &SkidMarks::debug)
        .Field("roadFX", &SkidMarks::roadFX)
        .Field("maxMarks", &SkidMarks::maxMarks)
        .Field("fadeSeconds", &SkidMarks::fadeSeconds);
}

}  // namespace furrow
