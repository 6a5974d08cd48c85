// AudioSource and AudioListener: the sound components of a scene.
//
// A source plays its clip through the AudioMixer. Its gains follow the listener every frame
// (OnAfterFrame), and also at once in Play / PlayOneShot, so a sound started this frame already
// sits in the right place:
//   attenuation = 1 within minDistance, minDistance / distance beyond it (logarithmic rolloff:
//   −6 dB per doubling), held at minDistance / maxDistance past maxDistance;
//   gain = volume × lerp(1, attenuation, spatialBlend), panned by the listener's right axis
//   scaled by spatialBlend (0 = 2D, centred at full volume; 1 = fully 3D).
// The listener is the AudioListener on the active object tagged "MainCamera"; with none, it
// sits at the origin facing +z. Disabling or destroying a source stops its sounds.
#pragma once
#include <memory>
#include <string>

#include "core/assets.h"
#include "core/math.h"
#include "core/reflection.h"
#include "core/script.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"

namespace furrow {

FURROW_ENUM(AudioGroup, "Effects", "Music")

class AudioListener : public Script {
public:
    void OnEnable() override;
    void OnDisable() override;

    struct Pose {
        Vec3 position;
        Vec3 right = Vec3::Right();
    };
    // Where sound is heard from this frame (see the header comment).
    static Pose Current();
};

class AudioSource : public Script {
public:
    AssetRef<AudioClip> clip;
    bool playOnCreate = false;  // play whenever the source becomes enabled
    bool loop = false;
    bool mute = false;
    float volume = 1;                        // [0, 1]
    float pitch = 1;                         // playback rate; 2 is an octave up
    float spatialBlend = 0;                  // 0 = 2D ... 1 = 3D
    AudioGroup group = AudioGroup::Effects;  // whose volume setting scales it
    float minDistance = 1;
    float maxDistance = 500;

    // Restarts the clip from its beginning (also after Pause).
    void Play();
    void Stop();
    // Holds the clip where it is; UnPause or Play continue / restart it.
    void Pause();
    void UnPause();
    // True while the clip sounds (not after its end, not while paused).
    bool IsPlaying() const;
    float PlaybackTime() const;
    // Plays a clip once on its own voice, over whatever the source plays; it follows the source.
    void PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale = 1);
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);
    // The same by clip name (UI bindings); an unknown name is logged.
    void PlayOneShotNamed(std::string clipName);
    void SetClip(std::shared_ptr<AudioClip> newClip);

    // Attenuation by distance alone, as described above.
    static float Rolloff(float distance, float minDistance, float maxDistance);
    // Gains for this source now.
    VoiceParams ComputeParams(float volumeScale = 1) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnAfterFrame() override;
    void OnDestroy() override;

private:
    VoiceId voice_ = 0;
    bool paused_ = false;
};

// Registers AudioSource and AudioListener with reflection (idempotent).
void RegisterAudioTypes();

}  // namespace furrow
