// VehicleHorn: two horn sounds, each played by an operation (HUD buttons), the first also on H
// in a level. In developer mode H belongs to the developer keys, so the horn leaves it alone.
// Without a `hornSource` one is added to the player's vehicle (tagged "Player") as soon as there
// is one.
#pragma once
#include "core/assets.h"
#include "core/script.h"

namespace furrow {

class AudioSource;
struct AudioClip;

class VehicleHorn : public Script {
public:
    Ref<AudioSource> hornSource;
    AssetRef<AudioClip> horn;
    AssetRef<AudioClip> horn1;

    void OnStart() override;
    void OnFrame() override;
    void HornOn();
    void kangnaterani();
    static void Register();

private:
    // The source, added to the player's vehicle when unset; null while there is none.
    AudioSource* Source();
    void Play(const AssetRef<AudioClip>& clip);
    bool warned_ = false;
};

}  // namespace furrow
