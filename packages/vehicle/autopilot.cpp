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

// The point `distance` metres along the polyline pts[from - 1] .. pts[end] from the projection
// of `p` on segment `from`; past `end` the line of the last segment goes on.
Vec3 AlongPath(const std::vector<Vec3>& pts, size_t from, size_t end, Vec3 p, float distance) {
    Vec3 a = pts[from - 1], b = pts[from];
    Vec3 ab = b - a;
    float len = ab.Length();
    float t = len > 0 ? Mathf::Clamp01(Dot(p - a, ab) / (len * len)) : 1;
    Vec3 at = a + ab * t;
    float left = distance;
    for (size_t i = from; i <= end; ++i) {
        Vec3 to = pts[i];
        float seg = Distance(at, to);
        if (seg >= left) return at + (to - at).Normalized() * left;
        left -= seg;
        at = to;
    }
    Vec3 dir = (pts[end] - pts[end - 1]).Normalized();
    return pts[end] + dir * left;
}
}  // namespace

Vehicle* Autopilot::Driven() const {
    SceneObject* player = Engine::Current().FindWithTag("Player");
    return player ? player->GetComponent<Vehicle>() : nullptr;
}

void Autopilot::OnEnable() {
    points_.clear();
    path_.clear();
    arrived_ = false;
    waiting_ = false;
    started_ = false;
    next_ = 1;
    settle_ = 0;
    waited_ = 0;
    points_.push_back({});  // where the drive starts, filled on the first step
    if (SceneObject* r = route.Get()) {
        for (Transform* child : r->GetTransform().Children()) {
            Point p;
            p.position = Flat(child->Position());
            p.name = child->Object().Name();
            if (RouteStop* stop = child->Object().GetComponent<RouteStop>()) {
                p.kind = stop->kind;
                p.waitFor = stop->waitFor;
                p.until = stop->until;
                p.maxWait = stop->maxWait;
                p.stop = Ref<RouteStop>(stop);
            } else if (p.name == "Hitch") {
                p.kind = RouteStopKind::Hitch;
            }
            points_.push_back(p);
        }
    }
    for (const Point& p : points_) path_.push_back(p.position);
    legEnd_ = LegEnd(next_);
}

void Autopilot::OnDisable() {
    if (InputManager* input = InputManager::Find()) input->ClearScriptedInput();
}

int Autopilot::LegEnd(int from) const {
    int last = static_cast<int>(points_.size()) - 1;
    for (int i = from; i < last; ++i) {
        // The vehicle stands still before it reverses.
        if (points_[i].kind == RouteStopKind::Wait ||
            (points_[i + 1].kind == RouteStopKind::Reverse &&
             points_[i].kind != RouteStopKind::Reverse))
            return i;
    }
    return last;
}

void Autopilot::MoveTo(int to) {
    for (; next_ < to && next_ < static_cast<int>(points_.size()); ++next_) {
        // A call may end the level or switch the route: the drive goes on from what is left.
        if (const RouteStop* stop = points_[next_].stop.Get(); stop && !stop->onPass.empty())
            InvokeAll(stop->onPass, OpArg{});
    }
}

void Autopilot::Drive(float throttle, float steer, float brake, float handbrake) {
    InputManager::Instance().SetScriptedInput(throttle, Mathf::Clamp(steer, -1, 1), brake,
                                              handbrake);
}

// Backing onto the trailer: reverse straight until the trailer holds on; the route goes on from
// where the vehicle then stands.
void Autopilot::Hitch(Vec3 pos, float speed) {
    Trailer* trailer = Engine::Current().FindObjectOfType<Trailer>();
    if (!trailer || trailer->IsAttached()) {
        path_[next_] = points_[next_].position = pos;
        MoveTo(next_ + 1);
        legEnd_ = LegEnd(next_);
        if (next_ >= static_cast<int>(points_.size())) arrived_ = true;
        return;
    }
    float want = -hitchSpeed;
    float throttle = speed > want ? Mathf::Clamp((speed - want) * 0.4f, 0, 0.6f) : 0;
    // In reverse the "throttle" of the driving controls is the brake pedal held at rest.
    Drive(0, 0, throttle, 0);
}

// At rest on a stop: held braked until what it waits for has happened.
void Autopilot::Wait(Vec3 pos, float speed) {
    Drive(0, 0, 1, 1);
    waited_ += Time::Delta();
    const Point& stop = points_[legEnd_];
    bool done = RouteStop::IsSatisfied(stop.waitFor, stop.until);
    if (!done && stop.maxWait > 0 && waited_ > stop.maxWait) {
        Log::Warning("Autopilot: gave up waiting at " + stop.name + ".");
        done = true;
    }
    if (!done || std::fabs(speed) > 0.5f) return;
    waiting_ = false;
    path_[legEnd_] = points_[legEnd_].position = pos;  // the next leg starts where it stopped
    MoveTo(legEnd_ + 1);
    legEnd_ = LegEnd(next_);
    settle_ = 0;
}

// Reversing along the run of Reverse points from where the vehicle came to rest: pure pursuit for
// the tail on a look-ahead point of that path, at a walking pace slowing to the run's last point.
void Autopilot::Reverse(Vec3 pos, Vec3 forward, float speed) {
    const std::vector<Vec3>& pts = path_;
    int end = next_;
    while (end + 1 < static_cast<int>(points_.size()) &&
           points_[end + 1].kind == RouteStopKind::Reverse)
        ++end;
    while (next_ < end && Dot(pos - pts[next_], pts[next_] - pts[next_ - 1]) > 0) MoveTo(next_ + 1);
    const Vec3 finalDir = (pts[end] - pts[end - 1]).Normalized();
    float left = Dot(pts[end] - pos, finalDir);
    if (next_ < end) {
        left = Distance(pos, pts[next_]);
        for (int i = next_; i < end; ++i) left += Distance(pts[i], pts[i + 1]);
    }
    if (next_ == end && left < stopTolerance) {
        ComeToRest(speed);
        return;
    }
    settle_ = 0;
    const Vec3 target =
        AlongPath(pts, static_cast<size_t>(next_), static_cast<size_t>(end), pos, 3.5f);
    const float angle = SignedAngle(-forward, (target - pos).Normalized(), Vec3::Up());
    // Backwards the tail swings against the wheels.
    const float steer = Mathf::Clamp(-angle / 30.0f, -1, 1);
    const float want =
        -std::min(reverseSpeed, 3.6f * std::sqrt(2.0f * 1.6f * std::max(0.0f, left - 0.3f)) + 1.0f);
    if (speed > want + 0.5f) {
        // In reverse the "throttle" of the driving controls is the brake pedal held at rest.
        Drive(0, steer, Mathf::Clamp((speed - want) * 0.4f, 0.1f, 0.6f), 0);
    } else if (speed < want - 1.0f) {
        Drive(Mathf::Clamp((want - speed) * 0.2f, 0.2f, 1.0f), steer, 0, 0);
    } else {
        Drive(0, steer, 0, 0);
    }
}

void Autopilot::ComeToRest(float speed) {
    // The handbrake alone: the brake pedal would reverse a vehicle at rest.
    Drive(0, 0, 0, 1);
    settle_ += Time::Delta();
    if (std::fabs(speed) >= 0.5f || settle_ <= 0.5f) return;
    settle_ = 0;
    if (next_ + 1 >= static_cast<int>(points_.size())) {
        arrived_ = true;
        return;
    }
    MoveTo(next_ + 1);
    legEnd_ = LegEnd(next_);
}

void Autopilot::OnPhysicsStep() {
    Vehicle* vehicle = Driven();
    if (!vehicle || points_.size() < 2) return;
    Transform& t = vehicle->GetTransform();
    Vec3 pos = Flat(t.Position());
    Vec3 forward = Flat(t.Forward()).Normalized();
    float speed = vehicle->Speed();  // km/h, signed
    if (!started_) {
        started_ = true;
        path_[0] = points_[0].position = pos;
    }

    if (arrived_) {
        Drive(0, 0, 1, 1);
        return;
    }
    if (waiting_) {
        Wait(pos, speed);
        return;
    }
    if (points_[next_].kind == RouteStopKind::Hitch) {
        Hitch(pos, speed);
        return;
    }
    if (points_[next_].kind == RouteStopKind::Reverse) {
        Reverse(pos, forward, speed);
        return;
    }

    // Following the path to the end of this leg; points on the way count as passed once the
    // vehicle is beyond them.
    const std::vector<Vec3>& pts = path_;
    while (next_ < legEnd_) {
        Vec3 seg = pts[next_] - pts[next_ - 1];
        if (Dot(pos - pts[next_], seg) > 0)
            MoveTo(next_ + 1);
        else
            break;
    }
    float left = Distance(pos, pts[next_]);
    for (int i = next_; i < legEnd_; ++i) left += Distance(pts[i], pts[i + 1]);
    Vec3 finalDir = (pts[legEnd_] - pts[legEnd_ - 1]).Normalized();
    float alongFinal = Dot(pts[legEnd_] - pos, finalDir);
    if (next_ == legEnd_) left = alongFinal;

    // Steering: pure pursuit on a look-ahead point, shorter near the stop.
    float ahead = Mathf::Clamp(lookAhead * (0.5f + std::fabs(speed) / 30.0f), 3.0f, 12.0f);
    Vec3 target =
        AlongPath(pts, static_cast<size_t>(next_), static_cast<size_t>(legEnd_), pos, ahead);
    Vec3 to = (target - pos).Normalized();
    float angle = SignedAngle(forward, to, Vec3::Up());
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

    if (left < stopTolerance || (next_ == legEnd_ && alongFinal < 0)) {
        Drive(0, 0, 1, 1);
        settle_ += Time::Delta();
        if (std::fabs(speed) < 0.5f && settle_ > 0.5f) {
            if (legEnd_ == static_cast<int>(points_.size()) - 1) {
                arrived_ = true;
            } else {
                waiting_ = true;
                waited_ = 0;
            }
        }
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
        .Field("reverseSpeed", &Autopilot::reverseSpeed)
        .Field("lookAhead", &Autopilot::lookAhead)
        .Field("stopTolerance", &Autopilot::stopTolerance);
    RouteStop::Register();
}

}  // namespace furrow::vehicle
