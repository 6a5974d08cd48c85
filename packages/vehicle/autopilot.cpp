#include "packages/vehicle/autopilot.h"

#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/time.h"
#include "engine/physics/rigid_body.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/trailer.h"
#include "packages/vehicle/vehicle.h"

namespace furrow::vehicle {
namespace {
Vec3 Flat(Vec3 v) {
    return {v.x, 0, v.z};
}

// The point `distance` metres along the polyline from the projection of `p` on segment `from`.
Vec3 AlongPath(const std::vector<Vec3>& pts, size_t from, Vec3 p, float distance) {
    Vec3 a = pts[from - 1], b = pts[from];
    Vec3 ab = b - a;
    float len = ab.Length();
    float t = len > 0 ? Mathf::Clamp01(Dot(p - a, ab) / (len * len)) : 1;
    Vec3 at = a + ab * t;
    float left = distance;
    for (size_t i = from; i < pts.size(); ++i) {
        Vec3 to = pts[i];
        float seg = Distance(at, to);
        if (seg >= left) return at + (to - at).Normalized() * left;
        left -= seg;
        at = to;
    }
    // Past the end: keep the line of the last segment going.
    Vec3 dir = (pts.back() - pts[pts.size() - 2]).Normalized();
    return pts.back() + dir * left;
}
}  // namespace

Vehicle* Autopilot::Driven() const {
    SceneObject* player = Engine::Current().FindWithTag("Player");
    return player ? player->GetComponent<Vehicle>() : nullptr;
}

void Autopilot::OnEnable() {
    points_.clear();
    hitchIndex_ = -1;
    arrived_ = false;
    next_ = 1;
    settle_ = 0;
    if (SceneObject* r = route.Get()) {
        for (Transform* child : r->GetTransform().Children()) {
            if (child->Object().Name() == "Hitch")
                hitchIndex_ = static_cast<int>(points_.size()) + 1;
            points_.push_back(Flat(child->Position()));
        }
    }
}

void Autopilot::OnDisable() {
    if (InputManager* input = InputManager::Find()) input->ClearScriptedInput();
}

void Autopilot::Drive(float throttle, float steer, float brake, float handbrake) {
    InputManager::Instance().SetScriptedInput(throttle, Mathf::Clamp(steer, -1, 1), brake,
                                              handbrake);
}

void Autopilot::OnPhysicsStep() {
    Vehicle* vehicle = Driven();
    if (!vehicle || points_.empty()) return;
    Transform& t = vehicle->GetTransform();
    Vec3 pos = Flat(t.Position());
    Vec3 forward = Flat(t.Forward()).Normalized();
    float speed = vehicle->Speed();  // km/h, signed

    if (arrived_) {
        Drive(0, 0, 1, 1);
        return;
    }

    // Backing onto the trailer: reverse straight until the trailer holds on.
    if (hitchIndex_ >= 0 && next_ <= hitchIndex_) {
        Trailer* trailer = Engine::Current().FindObjectOfType<Trailer>();
        if (!trailer || trailer->IsAttached()) {
            next_ = hitchIndex_ + 1;  // the route goes on from the hitch
            points_[hitchIndex_ - 1] = pos;
            if (next_ >= static_cast<int>(points_.size())) arrived_ = true;
            return;
        }
        float want = -hitchSpeed;
        float throttle = speed > want ? Mathf::Clamp((speed - want) * 0.4f, 0, 0.6f) : 0;
        // In reverse the "throttle" of the driving controls is the brake pedal held at rest.
        Drive(0, 0, throttle, 0);
        return;
    }

    // Following the path.
    std::vector<Vec3>& pts = points_;
    size_t last = pts.size() - 1;
    // Advance past points the vehicle has gone by.
    while (next_ < static_cast<int>(last)) {
        Vec3 seg = pts[next_] - pts[next_ - 1];
        if (Dot(pos - pts[next_], seg) > 0)
            ++next_;
        else
            break;
    }
    // Distance left along the path.
    float left = Distance(pos, pts[next_]);
    for (size_t i = next_; i < last; ++i) left += Distance(pts[i], pts[i + 1]);
    Vec3 finalDir = (pts[last] - pts[last - 1]).Normalized();
    float alongFinal = Dot(pts[last] - pos, finalDir);
    if (next_ == static_cast<int>(last)) left = alongFinal;

    // Steering: pure pursuit on a look-ahead point, shorter near the stop.
    float ahead = Mathf::Clamp(lookAhead * (0.5f + std::fabs(speed) / 30.0f), 3.0f, 12.0f);
    Vec3 target = AlongPath(pts, static_cast<size_t>(next_), pos, ahead);
    Vec3 to = (target - pos).Normalized();
    float angle = Vec3::Up().y * SignedAngle(forward, to, Vec3::Up());
    float steer = Mathf::Clamp(angle / 30.0f, -1, 1);

    // Speed: slow down with the distance left so the vehicle can stop on the point.
    float allowed =
        std::min(cruiseSpeed, 3.6f * std::sqrt(2.0f * 1.6f * std::max(0.0f, left - 0.3f)) + 1.0f);
    if (std::fabs(angle) > 25) allowed = std::min(allowed, 10.0f);
    float throttle = 0, brake = 0;
    if (speed < allowed - 0.5f)
        throttle = Mathf::Clamp((allowed - speed) * 0.15f, 0.15f, 1.0f);
    else if (speed > allowed + 1.0f)
        brake = Mathf::Clamp((speed - allowed) * 0.2f, 0.2f, 1.0f);

    if (left < stopTolerance || (next_ == static_cast<int>(last) && alongFinal < 0)) {
        Drive(0, 0, 1, 1);
        settle_ += Time::Delta();
        if (std::fabs(speed) < 0.5f && settle_ > 0.5f) arrived_ = true;
        return;
    }
    settle_ = 0;
    Drive(throttle, steer, brake, 0);
}

bool Autopilot::SetForActiveLevel(bool on) {
    Engine& engine = Engine::Current();
    Autopilot* pilot = engine.FindObjectOfType<Autopilot>(true);
    if (!on) {
        if (pilot) pilot->SetEnabled(false);
        return true;
    }
    SceneObject* route = engine.FindByName("Route", false);
    if (!route) return false;
    if (!pilot) {
        SceneObject* holder = engine.CreateObject("Autopilot");
        pilot = holder->AddComponent<Autopilot>();
        pilot->SetEnabled(false);
    }
    pilot->route = Ref<SceneObject>(route);
    pilot->SetEnabled(false);
    pilot->SetEnabled(true);
    return true;
}

void Autopilot::Register() {
    RegisterType<Autopilot>("Autopilot")
        .Field("route", &Autopilot::route)
        .Field("cruiseSpeed", &Autopilot::cruiseSpeed)
        .Field("hitchSpeed", &Autopilot::hitchSpeed)
        .Field("lookAhead", &Autopilot::lookAhead)
        .Field("stopTolerance", &Autopilot::stopTolerance);
}

}  // namespace furrow::vehicle
