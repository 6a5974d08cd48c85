/*
 * Moves a camera object freely through the scene while flying_ is set, and does nothing else per
 * frame but watch for the developer key. Fly and Land are a pair: Fly takes over the current view
 * and, where it can, the vehicle's input, and Land gives back what Fly took. Disabling the script
 * in flight also lands.
 */
#include "missions/player.h"

#include "core/input.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/screen.h"
#include "core/time.h"
#include "engine/render/camera.h"
#include "packages/vehicle/input_manager.h"

namespace furrow {

void Player::OnFrame() {
    if (Application::IsDeveloperMode() && Input::GetKeyDown(Key::F6)) ToggleFlying();
    if (!flying_) return;
    const float dt = Time::Delta();
    const float d = Input::GetKey(Key::LeftShift) ? dt * 2 : dt;
    Transform& t = GetTransform();
    // At 0.02 s a frame and a moveSpeed of 3, a step is 0.06 m, or 0.12 m with Shift.
    const float step = d * moveSpeed;
    if (Input::GetKey(Key::W)) t.Translate(Vec3::Forward() * step);
    if (Input::GetKey(Key::S)) t.Translate(Vec3::Forward() * -step);
    if (Input::GetKey(Key::D)) t.Translate(Vec3::Right() * step);
    if (Input::GetKey(Key::A)) t.Translate(Vec3::Right() * -step);
    if (Input::GetKey(Key::E)) t.Translate(Vec3::Up() * step);
    if (Input::GetKey(Key::Q)) t.Translate(Vec3::Up() * -step);
    const Vec3 e = t.EulerAngles();
    const float turn = mouseSensitivity * dt;
    t.SetEulerAngles(
        {e.x - Input::GetAxis("Mouse Y") * turn, e.y + Input::GetAxis("Mouse X") * turn, 0});
}

void Player::ToggleFlying() {
    if (flying_)
        Land();
    else
        Fly();
}

void Player::Fly() {
    auto* own = GetComponent<Camera>();
    if (!own) {
        Log::Warning("Player on \"" + Object().Path() + "\" has no Camera; no free view.");
        // Leaves before anything is changed, so flying_ stays false and the next toggle tries
        // again.
        return;
    }
    // Start where the player was looking from.
    if (Camera* current = Camera::Main(); current && current != own) {
        const Transform& from = current->GetTransform();
        GetTransform().SetPositionAndRotation(from.Position(), from.Rotation());
    }
    own->SetEnabled(true);
    flying_ = true;
    // The flight keys are the driving keys: hold the tractor still unless a script drives it.
    if (auto* input = vehicle::InputManager::Find(); input && !input->HasScriptedInput()) {
        input->SetScriptedInput(0, 0, 0, 1);
        // Remembers that the hold is this script's own, so Land clears it but leaves input
        // scripted by others alone.
        holdsVehicle_ = true;
    }
    Log::Info("Free view on.");
}

void Player::Land() {
    if (auto* own = GetComponent<Camera>()) own->SetEnabled(false);
    flying_ = false;
    if (holdsVehicle_) {
        if (auto* input = vehicle::InputManager::Find()) input->ClearScriptedInput();
        holdsVehicle_ = false;
    }
    Log::Info("Free view off.");
}

void Player::OnDisable() {
    // Without this, the vehicle would stay held, since a disabled script no longer gets the frames
    // that read the key.
    if (flying_) Land();
}

void Player::Register() {
    RegisterType<Player>("Player")
        .Field("moveSpeed", &Player::moveSpeed)
        .Field("mouseSensitivity", &Player::mouseSensitivity)
        .Op("ToggleFlying", &Player::ToggleFlying);
}

}  // namespace furrow
