// AudioMixer: the process's one sound mixer, float32 stereo at 48 kHz.
//
// Voices are slots in a fixed pool; the game thread starts, updates and stops them, and the mixer
// renders them either from the SDL audio callback (after OpenDevice) or from MixInto (tests, or
// a headless run that wants sounds to end on time, through Advance). Every public call is safe
// from the game thread while the device runs: voice state sits behind one short mutex, and the
// audio thread never allocates or frees (finished voices keep their clip until the game thread
// reuses the slot).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/audio/audio_clip.h"

namespace furrow {

// A voice handle: slot index plus a generation; 0 is none, and a stale handle names nothing.
using VoiceId = uint32_t;

struct VoiceParams {
    float gainLeft = 1;
    float gainRight = 1;
    float pitch = 1;  // playback-rate factor; the clip is resampled (linear interpolation)
    bool loop = false;
};

class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kMaxVoices = 64;

    static AudioMixer& Get();

    // Opens the default SDL audio device (SDL_AUDIODRIVER=dummy works headless). False (logged)
    // when no device can be had; the mixer then still works through MixInto.
    bool OpenDevice();
    void CloseDevice();
    bool HasDevice() const { return device_ != 0; }

    // Renders `frames` interleaved stereo frames into `out` (overwriting it) and advances every
    // playing voice. Called by the device callback; tests call it directly.
    void MixInto(float* out, int frames);
    // Advances voices by `seconds` without output (headless runs, so one-shots end on time).
    void Advance(float seconds);

    // Paused: silence, and voices hold their place (focus loss).
    void SetPaused(bool paused);
    bool IsPaused() const;
    void SetMasterVolume(float volume);  // clamped to [0, 1]
    float MasterVolume() const;
    void SetMuted(bool muted);
    bool IsMuted() const;

    // Starts the clip; `owner` tags the voice (an AudioSource's id) for UpdateOwner, which scales
    // the gains it sets by `ownerScale`. Returns 0 (logged) for an empty clip; when the pool is
    // full the oldest voice is taken over.
    VoiceId Start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params,
                  uint64_t owner = 0, float ownerScale = 1);
    // New gains, pitch and loop flag; gains glide over a few milliseconds to avoid clicks.
    void Update(VoiceId voice, const VoiceParams& params);
    // Gains (times each voice's ownerScale) and pitch for every live voice of `owner`.
    void UpdateOwner(uint64_t owner, float gainLeft, float gainRight, float pitch);
    void Stop(VoiceId voice);
    // Stops every voice of `owner`.
    void StopOwner(uint64_t owner);
    void StopAll();
    void SetVoicePaused(VoiceId voice, bool paused);
    // Started, not stopped, not paused and not past its end.
    bool IsPlaying(VoiceId voice) const;
    // Seconds into its clip; 0 for a dead voice.
    float VoiceTime(VoiceId voice) const;
    int ActiveVoiceCount() const;
    // Frames rendered so far by MixInto and the device callback together.
    int64_t MixedFrames() const;

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;  // released only on the game thread
        const float* data = nullptr;
        size_t count = 0;
        double position = 0;  // in clip samples
        double step = 1;      // clip samples per output frame
        float gainLeft = 0, gainRight = 0;
        float targetLeft = 0, targetRight = 0;
        float rampLeft = 0, rampRight = 0;
        int rampFrames = 0;
        uint64_t owner = 0;
        float ownerScale = 1;
        uint64_t startOrder = 0;
        uint32_t generation = 1;
        bool used = false;
        bool finished = false;
        bool paused = false;
        bool loop = false;
    };
    AudioMixer() = default;
    ~AudioMixer();
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    void Apply(Voice& voice, const VoiceParams& params, bool immediate);
    void Render(float* out, int frames);  // with the lock held; out may be null
    static void Callback(void* user, uint8_t* stream, int bytes);

    mutable std::mutex mutex_;
    Voice voices_[kMaxVoices];
    uint64_t nextOrder_ = 1;
    uint32_t device_ = 0;
    bool paused_ = false;
    bool muted_ = false;
    float master_ = 1;
    int64_t mixedFrames_ = 0;
};

}  // namespace furrow
