/*
 * Both sounds go through Play, which sets its clip on one shared audio source and starts it.
 * Source hands out that source, first creating it on the tagged vehicle when the reference is
 * empty, so callers need no setup order.
 */
#include "missions/vehicle_horn.h"

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/screen.h"
#include "engine/audio/audio_source.h"

namespace furrow {

AudioSource* VehicleHorn::Source() {
    if (AudioSource* s = hornSource.Get()) return s;
    SceneObject* player = Engine::Current().FindWithTag("Player");
    if (!player) return nullptr;
    auto* source = player->AddComponent<AudioSource>();
    // Zero blend makes the sound flat, equally loud wherever the camera is.
    source->spatialBlend = 0;
    hornSource = Ref<AudioSource>(source);
    return source;
}

void VehicleHorn::OnStart() {
    Source();
}

void VehicleHorn::OnFrame() {
    // Asked again each frame, because the vehicle may appear after this script has started.
    Source();
    if (!Application::IsDeveloperMode() && Input::GetKeyDown(Key::H)) HornOn();
}

void VehicleHorn::Play(const AssetRef<AudioClip>& clip) {
    AudioSource* source = Source();
    if (!source) {
        // Warns once, however often the button is pressed.
        if (!warned_) Log::Warning("VehicleHorn: no player's vehicle to sound the horn on.");
        warned_ = true;
        return;
    }
    source->clip = clip;
    source->Play();
}

void VehicleHorn::HornOn() {
    Play(horn);
}

void VehicleHorn::kangnaterani() {
    Play(horn1);
}

void VehicleHorn::Register() {
    RegisterType<VehicleHorn>("VehicleHorn")
        .Field("hornSource", &VehicleHorn::hornSource)
        .Field("horn", &VehicleHorn::horn)
        .Field("horn1", &VehicleHorn::horn1)
        .Op("HornOn", &VehicleHorn::HornOn)
        .Op("kangnaterani", &VehicleHorn::kangnaterani);
}

}  // namespace furrow
