/*
 * Places scene sounds around the listener and plays them through the shared mixer. Listeners keep
 * themselves in a list while enabled, and Current picks the one on the main camera. ComputeParams
 * turns a source's settings and that pose into left and right gains, which Play and PlayOneShot
 * use at the start and OnAfterFrame sends again. Voices carry the source's Id as their owner tag,
 * so Stop and the per-frame update also reach one-shots, whose voice ids aren't kept.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/transform.h"

namespace furrow {
namespace {

constexpr float kMaxPan = 0.8f;  // a source hard to one side still reaches the other ear a little

std::vector<Ref<AudioListener>>& Listeners() {
    static std::vector<Ref<AudioListener>> listeners;
    return listeners;
}

std::string Where(const Component& c) {
    return "\"" + c.Object().Name() + "\"";
}

}  // namespace

// ---- AudioListener
// -------------------------------------------------------------------------------

void AudioListener::OnEnable() {
    auto& list = Listeners();
    std::erase_if(list, [](const Ref<AudioListener>& l) { return !l.IsValid(); });
    list.push_back(Ref<AudioListener>(this));
}

void AudioListener::OnDisable() {
    std::erase_if(Listeners(),
                  [this](const Ref<AudioListener>& l) { return !l.IsValid() || l.Get() == this; });
}

AudioListener::Pose AudioListener::Current() {
    for (const Ref<AudioListener>& ref : Listeners()) {
        AudioListener* l = ref.Get();
        // The first match in enabling order wins, so a second camera listener is passed over until
        // the first is switched off.
        if (!l || !l->IsActiveAndEnabled() || !l->Object().CompareTag("MainCamera")) continue;
        Pose pose;
        pose.position = l->GetTransform().Position();
        pose.right = l->GetTransform().Right();
        return pose;
    }
    return Pose{};
}

// ---- AudioSource
// ---------------------------------------------------------------------------------

float AudioSource::Rolloff(float distance, float minDistance, float maxDistance) {
    // A minDistance of 0 would put 0 over the distance and silence the source.
    minDistance = std::max(minDistance, 1e-3f);
    maxDistance = std::max(maxDistance, minDistance);
    // A NaN distance also ends here, at full gain. With bounds 1 and 500, a distance of 4 gives
    // 0.25 and 1000 gives 1/500 = 0.002.
    if (!(distance > minDistance)) return 1.0f;
    return minDistance / std::min(distance, maxDistance);
}

VoiceParams AudioSource::ComputeParams(float volumeScale) const {
    VoiceParams p;
    p.pitch = pitch;
    p.loop = loop;
    float blend = Mathf::Clamp01(spatialBlend);
    float gain = mute ? 0.0f : Mathf::Clamp01(volume) * std::max(0.0f, volumeScale);
    float pan = 0;
    if (blend > 0) {
        AudioListener::Pose listener = AudioListener::Current();
        Vec3 offset = GetTransform().Position() - listener.position;
        float distance = offset.Length();
        gain *= Mathf::LerpUnclamped(1.0f, Rolloff(distance, minDistance, maxDistance), blend);
        // At zero distance there is no direction to work out, so the sound stays centred. Fully to
        // the right at blend 1, pan is 0.8: the left side falls to 0.2 of gain and the right keeps
        // all of it.
        if (distance > kEpsilon) pan = Dot(offset / distance, listener.right) * blend * kMaxPan;
    }
    // Balance rather than constant power, so a centred (2D) sound plays at full volume.
    p.gainLeft = gain * (1.0f - std::max(0.0f, pan));
    p.gainRight = gain * (1.0f + std::min(0.0f, pan));
    return p;
}

void AudioSource::Play() {
    if (!clip) {
        Log::Warning("The sound on " + Where(*this) + " has no clip to play.");
        return;
    }
    if (!IsActiveAndEnabled()) {
        Log::Warning("The sound on " + Where(*this) + " cannot play while it is switched off.");
        return;
    }
    AudioMixer& mixer = AudioMixer::Get();
    // Ends the main voice only, so one-shots play on; an id of 0 finds nothing.
    mixer.Stop(voice_);
    voice_ = mixer.Start(clip.Shared(), ComputeParams(), Id());
    paused_ = false;
}

void AudioSource::Stop() {
    // By owner, so the one-shots end as well as the main voice.
    AudioMixer::Get().StopOwner(Id());
    voice_ = 0;
    paused_ = false;
}

void AudioSource::Pause() {
    AudioMixer::Get().SetVoicePaused(voice_, true);
    paused_ = voice_ != 0;
}

void AudioSource::UnPause() {
    AudioMixer::Get().SetVoicePaused(voice_, false);
    paused_ = false;
}

bool AudioSource::IsPlaying() const {
    return AudioMixer::Get().IsPlaying(voice_);
}

float AudioSource::PlaybackTime() const {
    return AudioMixer::Get().VoiceTime(voice_);
}

void AudioSource::PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale) {
    PlayOneShot(std::shared_ptr<const AudioClip>(oneShot.Shared()), volumeScale);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("The sound on " + Where(*this) + " was asked to play a missing clip.");
        return;
    }
    if (!IsActiveAndEnabled()) {
        Log::Warning("The sound on " + Where(*this) + " cannot play while it is switched off.");
        return;
    }
    VoiceParams p = ComputeParams(volumeScale);
    p.loop = false;
    // volumeScale is in the starting gains and is also kept as ownerScale for later updates: a 2D
    // source at volume 0.8 and scale 0.5 starts at 0.4, and OnAfterFrame then sends 0.8, which the
    // mixer multiplies by 0.5.
    AudioMixer::Get().Start(std::move(oneShot), p, Id(), std::max(0.0f, volumeScale));
}

void AudioSource::PlayOneShotNamed(std::string clipName) {
    std::string error;
    auto found = LoadAsset<AudioClip>(clipName, error);
    if (!found) {
        Log::Warning("The sound on " + Where(*this) + " has no clip to play: " + error + ".");
        return;
    }
    PlayOneShot(std::shared_ptr<const AudioClip>(found), 1.0f);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> newClip) {
    std::string name = newClip ? newClip->name : std::string();
    clip = AssetRef<AudioClip>(std::move(name), std::move(newClip));
}

void AudioSource::OnEnable() {
    // Runs on each enabling, so a source switched off and on again starts from the beginning.
    if (playOnCreate && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::OnAfterFrame() {
    // One pass for the main voice and every one-shot: they all share the source's place.
    VoiceParams p = ComputeParams();
    AudioMixer& mixer = AudioMixer::Get();
    // Carries the loop flag to the main voice, which UpdateOwner leaves alone. The second call
    // gives that voice the same gains again, as its ownerScale is 1.
    mixer.Update(voice_, p);
    mixer.UpdateOwner(Id(), p.gainLeft, p.gainRight, p.pitch);
}

// The PlayOneShot operation is bound to the by-name form, so its argument is a clip name.
void RegisterAudioTypes() {
    RegisterType<AudioListener>("AudioListener");
    RegisterType<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("playOnCreate", &AudioSource::playOnCreate)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop)
        .Op("Pause", &AudioSource::Pause)
        .Op("UnPause", &AudioSource::UnPause)
        .Op("PlayOneShot", &AudioSource::PlayOneShotNamed);
}

}  // namespace furrow
