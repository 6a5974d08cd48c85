#include "packages/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "core/time.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/scene_manager.h"
#include "packages/vehicle/vehicle_controller_2017.h"

namespace furrow::vehicle {

using namespace Mathf;
namespace {

constexpr float kStoppedKmh = 1.5f;  // below this the gear may change and the brakes hold
constexpr float kMsToKmh = 3.6f;
constexpr float kLowGearKmh = 12;  // the low gear's extra pull is gone by this speed

// The pedal's brake torque on a wheel, held under what its tyre can pass to the ground: a locked
// wheel slides on less grip than a rolling one, so without this stronger brakes stop longer.
float AntiLock(const WheelCollider& w, float torque, bool pedal) {
    constexpr float kShareOfPeak = 0.9f;
    WheelHit hit;
    if (!pedal || !w.GetGroundHit(hit)) return torque;
    const float peak = w.forwardFriction.extremumValue * w.forwardFriction.stiffness;
    return std::min(torque, kShareOfPeak * peak * std::max(hit.force, 0.0f) * w.radius);
}

const Drivo_InitialSettings& Settings() {
    if (Drivo_InitialSettings* s = Drivo_InitialSettings::Instance()) return *s;
    static bool warned = false;
    if (!warned) {
        warned = true;
        Log::Warning(std::string("Drivo_InitialSettings: resource \"") +
                     Drivo_InitialSettings::kResourcePath +
                     "\" is missing or of another type; vehicles use the built-in values.");
    }
    static const Drivo_InitialSettings defaults;
    return defaults;
}

}  // namespace

Event<Vehicle&, const Collision&> Vehicle::OnPlayerCollision;

RigidBody* Vehicle::Body() const {
    return body_.Get();
}

bool Vehicle::IsGrounded() const {
    for (const auto& ref : wheels_) {
        if (const WheelCollider* w = ref.Get(); w && w->IsGrounded()) return true;
    }
    return false;
}

void Vehicle::OnCreate() {
    Build();
}

void Vehicle::Build() {
    built_ = true;
    RigidBody* body = GetComponent<RigidBody>();
    if (!body) body = Object().AddComponent<RigidBody>();
    body_ = Ref<RigidBody>(body);

    wheels_.clear();
    for (WheelCollider* w : Object().GetComponentsInChildren<WheelCollider>(true))
        wheels_.push_back(Ref<WheelCollider>(w));

    if (applyInitialSettings) {
        const Drivo_InitialSettings& s = Settings();
        float mass = bodyMass > 0 ? bodyMass : s.mass;
        body->mass = mass;
        body->drag = s.drag;
        body->angularDrag = s.angularDrag;
        body->interpolate = s.interpolation != Interpolation::None;
        const float scale = s.mass > 0 ? mass / s.mass : 1.0f;
        for (auto& ref : wheels_) {
            WheelCollider* w = ref.Get();
            w->forwardFriction = {s.forwardExtremumSlip, s.forwardExtremumValue,
                                  s.forwardAsymptoteSlip, s.forwardAsymptoteValue,
                                  s.forwardStiffness};
            w->sidewaysFriction = {s.sidewaysExtremumSlip, s.sidewaysExtremumValue,
                                   s.sidewaysAsymptoteSlip, s.sidewaysAsymptoteValue,
                                   s.sidewaysStiffness};
            w->suspensionSpring = s.suspensionSpring * scale;
            w->suspensionDamper = s.suspensionDamping * scale;
            w->suspensionDistance = s.suspensionDistance;
            w->forceAppPointDistance = s.forceAppPoint;
        }
    } else if (bodyMass > 0) {
        body->mass = bodyMass;
    }

    // Steered wheels are those ahead of the middle of the wheelbase.
    steered_.assign(wheels_.size(), false);
    driven_.assign(wheels_.size(), true);
    if (wheels_.empty()) return;
    std::vector<float> z(wheels_.size());
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider* w = wheels_[i].Get();
        z[i] = GetTransform().InverseTransformPoint(w->GetTransform().TransformPoint(w->center)).z;
        lo = std::min(lo, z[i]);
        hi = std::max(hi, z[i]);
    }
    if (hi - lo < 0.1f) return;  // one axle: every wheel driven, none steered
    const float middle = (lo + hi) * 0.5f;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        steered_[i] = z[i] > middle;
        driven_[i] = driveFrontWheels || !steered_[i];
    }
}

void Vehicle::OnEnable() {
    if (!Object().CompareTag("Player")) return;
    SceneManager& m = SceneManager::Instance();
    manager_ = Ref<SceneManager>(&m);
    m.RegisterPlayerVehicle(this);
}

void Vehicle::OnDisable() {
    // No lookup here: the scene may be going away; only a manager that still lives is told.
    if (SceneManager* m = manager_.Get()) m->UnregisterPlayerVehicle(this);
    manager_ = Ref<SceneManager>();
}

void Vehicle::OnPhysicsStep() {
    if (!built_) Build();
    RigidBody* body = body_.Get();
    if (!body) return;

    if (canControl && Object().CompareTag("Player")) {
        const Drivo_Inputs& in = InputManager::Instance().Inputs();
        inputs.throttleInput = in.throttleInput;
        inputs.brakeInput = in.brakeInput;
        inputs.steerInput = in.steerInput;
        inputs.handbrakeInput = in.handbrakeInput;
    }

    float enginePower = 1200, maxSpeed = 38, brakePower = 3000;
    if (const VehicleController2017* tune = GetComponent<VehicleController2017>()) {
        enginePower = std::max(tune->enginePower, 0.0f);
        maxSpeed = std::max(tune->maxSpeed, 0.0f);
        brakePower = std::max(tune->brakePower, 0.0f);
    }

    speed = Dot(body->Velocity(), GetTransform().Forward()) * kMsToKmh;

    const float throttle = Clamp01(inputs.throttleInput);
    const float brake = Clamp01(inputs.brakeInput);
    const bool stopped = std::fabs(speed) < kStoppedKmh;
    if (gear == Gear::Forward && brake > 0 && throttle == 0 && stopped)
        gear = Gear::Reverse;
    else if (gear == Gear::Reverse && throttle > 0 && stopped)
        gear = Gear::Forward;
    direction = gear == Gear::Forward ? 1 : -1;

    // In reverse the pedals swap roles: the brake pedal drives, the throttle brakes.
    const float drive = gear == Gear::Forward ? throttle : brake;
    const float pedalBrake = gear == Gear::Forward ? brake : throttle;
    const float topSpeed = gear == Gear::Forward ? maxSpeed : maxSpeed * reverseSpeedRatio;
    const float along = speed * static_cast<float>(direction);
    // Torque fades to nothing over the last couple of km/h below top speed, so the vehicle
    // settles at it instead of hunting around it.
    const float band = std::max(0.02f * topSpeed, 0.5f);
    const float limiter = Clamp01((topSpeed - along) / band);
    // Low gear: pulling away, a tractor has far more torque than at speed, so even a tap of
    // the pedal moves it.
    const float pull = Lerp(std::max(lowGearPull, 1.0f), 1.0f, Clamp01(along / kLowGearKmh));

    int drivenCount = 0;
    for (size_t i = 0; i < wheels_.size(); ++i) drivenCount += driven_[i] && wheels_[i] ? 1 : 0;
    const float wheelTorque = drivenCount > 0 ? enginePower * pull * drive * limiter *
                                                    static_cast<float>(direction) /
                                                    static_cast<float>(drivenCount)
                                              : 0;

    float brakeTorque = brakePower * pedalBrake;
    float engineBrakeTorque = 0;  // on the driven wheels only: it comes through the driveline
    if (drive == 0 && pedalBrake == 0) {
        if (stopped) {
            brakeTorque = brakePower;  // parked: hold
        } else if (drivenCount > 0) {
            // A tractor's diesel holds it back hard off the throttle: the same deceleration
            // whatever it weighs, so every tractor stops in about the same few metres.
            float radius = 0;
            for (size_t i = 0; i < wheels_.size(); ++i)
                if (driven_[i] && wheels_[i]) radius += wheels_[i]->radius;
            radius /= static_cast<float>(drivenCount);
            engineBrakeTorque = body->mass * std::max(engineBraking, 0.0f) * radius /
                                static_cast<float>(drivenCount);
        }
    }
    const float handbrake = Clamp01(inputs.handbrakeInput) * brakePower * handbrakeTorqueScale;

    const float t = maxSpeed > 0 ? Clamp01(std::fabs(speed) / maxSpeed) : 0;
    const float lock = Lerp(maxSteerAngle, highSpeedSteerAngle, t);
    steerAngle_ =
        MoveTowards(steerAngle_, Clamp(inputs.steerInput, -1, 1) * lock, steerRate * Time::Delta());

    float spin = 0;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider* w = wheels_[i].Get();
        if (!w) continue;
        w->motorTorque = driven_[i] ? wheelTorque : 0;
        w->brakeTorque = AntiLock(*w, brakeTorque, pedalBrake > 0) + (steered_[i] ? 0 : handbrake) +
                         (driven_[i] ? engineBrakeTorque : 0);
        w->steerAngle = steered_[i] ? steerAngle_ : 0;
        if (driven_[i]) spin += std::fabs(w->AngularVelocity() * w->radius);
    }
    if (drivenCount > 0 && topSpeed > 0)
        engineRevs = Clamp01(spin / static_cast<float>(drivenCount) * kMsToKmh / topSpeed);
}

void Vehicle::OnFrame() {
    UpdateWheelVisuals();
    if (AudioSource* engine = GetComponent<AudioSource>()) {
        // Revs set the note; a pressed pedal lifts it a little more, as an engine under load.
        float load = std::max(Clamp01(inputs.throttleInput),
                              gear == Gear::Reverse ? Clamp01(inputs.brakeInput) : 0.0f);
        engine->pitch = Lerp(minEnginePitch, maxEnginePitch, engineRevs) + 0.1f * load;
        // Load is heard before the revs build: the engine roars as soon as the pedal goes down.
        engine->volume =
            Lerp(idleEngineVolume, fullEngineVolume, std::max(load, engineRevs * engineRevs));
    }
}

void Vehicle::UpdateWheelVisuals() {
    for (auto& ref : wheels_) {
        WheelCollider* w = ref.Get();
        if (!w || w->GetTransform().ChildCount() == 0) continue;
        Vec3 p;
        Quat q;
        w->GetWorldPose(p, q);
        w->GetTransform().GetChild(0)->SetPositionAndRotation(p, q);
    }
}

void Vehicle::OnCollisionBegin(const Collision& collision) {
    if (Object().CompareTag("Player")) OnPlayerCollision.Raise(*this, collision);
}

void Vehicle::Register() {
    RegisterType<Vehicle>("Vehicle")
        .Field("inputs", &Vehicle::inputs)
        .Field("canControl", &Vehicle::canControl)
        .Field("applyInitialSettings", &Vehicle::applyInitialSettings)
        .Field("bodyMass", &Vehicle::bodyMass)
        .Field("driveFrontWheels", &Vehicle::driveFrontWheels)
        .Field("maxSteerAngle", &Vehicle::maxSteerAngle)
        .Field("highSpeedSteerAngle", &Vehicle::highSpeedSteerAngle)
        .Field("steerRate", &Vehicle::steerRate)
        .Field("engineBraking", &Vehicle::engineBraking)
        .Field("lowGearPull", &Vehicle::lowGearPull)
        .Field("reverseSpeedRatio", &Vehicle::reverseSpeedRatio)
        .Field("handbrakeTorqueScale", &Vehicle::handbrakeTorqueScale)
        .Field("minEnginePitch", &Vehicle::minEnginePitch)
        .Field("maxEnginePitch", &Vehicle::maxEnginePitch)
        .Field("idleEngineVolume", &Vehicle::idleEngineVolume)
        .Field("fullEngineVolume", &Vehicle::fullEngineVolume)
        .Field("speed", &Vehicle::speed)
        .Field("direction", &Vehicle::direction)
        .Field("gear", &Vehicle::gear)
        .Field("engineRevs", &Vehicle::engineRevs);
}

}  // namespace furrow::vehicle
