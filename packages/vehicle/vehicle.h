// Vehicle: the driving controller of a wheeled vehicle (the player's tractor).
//
// Put it on the object that carries the RigidBody (one is added when missing); the vehicle's
// WheelColliders are those on its descendants. When the vehicle is made it gives wheels and body
// the values of Drivo_InitialSettings (when `applyInitialSettings`): friction curves, suspension
// (spring and damper scaled with the body's mass, so every weight rides at the same height),
// drag and interpolation; the body's mass is `bodyMass`, or the settings' mass when that is 0.
// Wheels ahead of the body's centre steer, the others are driven (all when `driveFrontWheels`).
//
// Every physics step it reads `inputs` (copied from the scene's InputManager when
// `canControl` and the object is tagged "Player") and the tuning of the VehicleController2017 on
// the same object: engine torque up to enginePower shared by the driven wheels, cut off smoothly
// at maxSpeed (km/h); brake torque brakePower per wheel, the pedal's held under what each tyre
// can take (anti-lock: a brake upgrade stops shorter, never slides); a forward and a reverse gear:
// the brake pedal brakes while moving forward and, once stopped, engages reverse, where it drives
// backwards (up to maxSpeed × reverseSpeedRatio) and the throttle brakes; the throttle at a
// standstill engages forward again. With no pedal pressed at walking pace or below the brakes
// hold the vehicle, so a parked vehicle does not creep; rolling with no pedal the engine brakes
// the driven wheels (`engineBraking`, a deceleration, so every weight stops alike). Steering lock
// shrinks from maxSteerAngle at rest to highSpeedSteerAngle at maxSpeed.
//
// Every frame the wheel meshes (the first child of each wheel collider's object) take the
// wheels' world poses, and an AudioSource on the object gets its pitch from the engine's revs.
// A "Player" vehicle registers with the SceneManager while enabled, and raises
// OnPlayerCollision for each collision it begins.
#pragma once
#include <vector>

#include "core/script.h"
#include "packages/vehicle/drivo_inputs.h"
#include "packages/vehicle/event.h"

namespace furrow {
class RigidBody;
class WheelCollider;
struct Collision;
}  // namespace furrow

namespace furrow::vehicle {

class SceneManager;

enum class Gear { Forward, Reverse };
FURROW_ENUM(Gear, "Forward", "Reverse")

class Vehicle : public Script {
public:
    Drivo_Inputs inputs;
    bool canControl = true;
    bool applyInitialSettings = true;
    float bodyMass = 0;  // kg; 0 takes the settings' mass
    bool driveFrontWheels = false;
    float maxSteerAngle = 35;        // degrees at rest
    float highSpeedSteerAngle = 12;  // degrees at maxSpeed
    float steerRate = 150;           // degrees per second the wheels turn
    float engineBraking = 1.8f;      // m/s² of deceleration off the throttle while rolling
    float lowGearPull = 1.8f;        // × engine torque pulling away, fading out by 12 km/h
    float reverseSpeedRatio = 0.35f;
    float handbrakeTorqueScale = 2;  // × brakePower on the rear wheels
    float minEnginePitch = 0.7f;
    float maxEnginePitch = 1.8f;
    // The engine source's volume: idle, and with the pedal down or the revs at the top.
    float idleEngineVolume = 0.45f;
    float fullEngineVolume = 1.0f;

    // Read-outs, updated every physics step.
    float speed = 0;        // km/h along the vehicle's forward axis, negative backwards
    int32_t direction = 1;  // 1 in the forward gear, −1 in reverse
    Gear gear = Gear::Forward;
    float engineRevs = 0;  // 0 idle .. 1 at top speed

    float Speed() const { return speed; }
    int32_t Direction() const { return direction; }
    // Read from the wheels as the last world step left them, so a teleport shows at once.
    bool IsGrounded() const;
    RigidBody* Body() const;
    const std::vector<Ref<WheelCollider>>& Wheels() const { return wheels_; }
    // Current steer angle of the steered wheels, degrees.
    float SteerAngle() const { return steerAngle_; }

    // The player's vehicle hit something (raised once per collider pair that begins touching).
    static Event<Vehicle&, const Collision&> OnPlayerCollision;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnCollisionBegin(const Collision& collision) override;

    static void Register();

private:
    void Build();
    void UpdateWheelVisuals();

    Ref<RigidBody> body_;
    Ref<SceneManager> manager_;
    std::vector<Ref<WheelCollider>> wheels_;
    std::vector<bool> steered_;
    std::vector<bool> driven_;
    float steerAngle_ = 0;
    bool built_ = false;
};

}  // namespace furrow::vehicle
