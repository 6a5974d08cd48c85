// LevelFailedcollider: a failure zone (off the map, water). The first body to fall in fails the
// level being played, with `reason` on the failure panel, freezes the game and sounds the alarm.
#pragma once
#include <string>

#include "core/assets.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "missions/zone_script.h"

namespace furrow {

class AudioSource;
struct AudioClip;

class LevelFailedcollider : public ZoneScript {
public:
    Ref<SceneObject> Outofterrain;
    Ref<SceneObject> AdsM;
    Ref<AudioSource> AlarmSound;
    AssetRef<AudioClip> clipLost;
    std::string reason = "You drove off the road.";

    void OnStart() override;
    static void Register();

protected:
    // Any body at all: one alarm per body, however many of its colliders fall in.
    void OnBodyEnter(Collider& first) override;

private:
    bool saidNoAds_ = false;
    bool saidNoAlarm_ = false;
};

}  // namespace furrow
