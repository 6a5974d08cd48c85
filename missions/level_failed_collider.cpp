/*
 * Ends the level when a body enters the zone: the manager records the failure first, then the
 * panel, the banner, the frozen clock and the alarm follow. A level that already has an outcome is
 * left untouched, while a scene without a manager still gets the panel, the freeze and the sound.
 */
#include "missions/level_failed_collider.h"

#include "core/engine.h"
#include "core/time.h"
#include "engine/audio/audio_source.h"
#include "missions/parking_manager.h"
#include "missions/stage_flags.h"
#include "shell/mediation_manager.h"

namespace furrow {

void LevelFailedcollider::OnStart() {
    // The tag lookup overwrites whatever reference the scene stored in AdsM.
    AdsM = Ref<SceneObject>(Engine::Current().FindWithTag("Ads"));
}

void LevelFailedcollider::OnBodyEnter(Collider&) {
    ParkingManager* manager = ParkingManager::Find();
    // A level passed or failed already stays as it ended.
    if (manager && manager->HasEnded()) return;
    // The manager's one failure path: counted in the statistics, and no Resume un-freezes it.
    if (manager) manager->ZoneFailed(reason);
    SetShown(Outofterrain, true);
    if (Mediation_Manager* ads = Mediation_Manager::Of(AdsM.Get()))
        ads->ShowBanner();
    else
        LogOnce(saidNoAds_, "Failure zone: no ads controller for the banner.");
    Time::SetScale(0);
    if (AudioSource* alarm = AlarmSound.Get()) {
        // Set before Play, so the source starts with clipLost and not the clip it held.
        alarm->clip = clipLost;
        alarm->Play();
    } else {
        LogOnce(saidNoAlarm_, "Failure zone: no alarm sound.");
    }
}

void LevelFailedcollider::Register() {
    RegisterType<LevelFailedcollider>("LevelFailedcollider")
        .Field("Outofterrain", &LevelFailedcollider::Outofterrain)
        .Field("AdsM", &LevelFailedcollider::AdsM)
        .Field("AlarmSound", &LevelFailedcollider::AlarmSound)
        .Field("clipLost", &LevelFailedcollider::clipLost)
        .Field("reason", &LevelFailedcollider::reason);
}

}  // namespace furrow
