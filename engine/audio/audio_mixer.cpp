/*
 * Mixes a fixed pool of voices into stereo float output. Start fills a slot and returns an id,
 * Update and UpdateOwner set new targets through Apply, and Render walks the samples, adding each
 * playing voice to the buffer. The device callback goes through MixInto, while Advance runs Render
 * with no buffer. mutex_ guards the voices and the mix settings; Find, Apply and Render expect it
 * to be held already, and locking it again inside them would deadlock.
 */
#include "engine/audio/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "core/log.h"

namespace furrow {
namespace {

constexpr int kRampFrames = 256;  // ~5 ms glide for gain changes
constexpr uint32_t kSlotBits = 8;

// slot + 1 keeps an id from being 0, which means no voice. Slot 5 with generation 3 gives (3 << 8)
// | 6 = 774.
VoiceId MakeId(int slot, uint32_t generation) {
    return (generation << kSlotBits) | static_cast<uint32_t>(slot + 1);
}

}  // namespace

AudioMixer& AudioMixer::Get() {
    static AudioMixer mixer;
    return mixer;
}

AudioMixer::~AudioMixer() {
    CloseDevice();
}

bool AudioMixer::OpenDevice() {
    if (device_) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No sound: the audio system did not start (") + SDL_GetError() +
                     ").");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 512;
    want.callback = &AudioMixer::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts if the hardware wants something else.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        Log::Warning(std::string("No sound: no audio device could be opened (") + SDL_GetError() +
                     ").");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioMixer::CloseDevice() {
    if (!device_) return;
    // Don't hold mutex_ here: the callback takes it in MixInto, and this call waits for the
    // callback, so both would wait for ever.
    SDL_CloseAudioDevice(device_);  // waits for the callback to return
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioMixer::Callback(void* user, uint8_t* stream, int bytes) {
    auto* mixer = static_cast<AudioMixer*>(user);
    mixer->MixInto(reinterpret_cast<float*>(stream),
                   bytes / static_cast<int>(sizeof(float) * kChannels));
}

void AudioMixer::MixInto(float* out, int frames) {
    assert(out && frames >= 0);
    // Render adds to the buffer, so it must start at zero; the same zeros are the silence of a
    // paused mixer.
    std::memset(out, 0, sizeof(float) * kChannels * static_cast<size_t>(frames));
    std::lock_guard lock(mutex_);
    mixedFrames_ += frames;
    if (paused_) return;
    Render(out, frames);
    // Muting acts after Render, so muted voices keep advancing and end on time, unlike paused
    // ones.
    const float gain = muted_ ? 0.0f : master_;
    for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i] * gain, -1.0f, 1.0f);
}

void AudioMixer::Advance(float seconds) {
    if (!(seconds > 0)) return;
    std::lock_guard lock(mutex_);
    if (paused_) return;
    Render(nullptr, static_cast<int>(seconds * kSampleRate));
}

void AudioMixer::Render(float* out, int frames) {
    for (Voice& v : voices_) {
        if (!v.used || v.finished || v.paused || v.count == 0) continue;
        const double count = static_cast<double>(v.count);
        for (int f = 0; f < frames; ++f) {
            if (v.rampFrames > 0) {
                v.gainLeft += v.rampLeft;
                v.gainRight += v.rampRight;
                if (--v.rampFrames == 0) {
                    v.gainLeft = v.targetLeft;
                    v.gainRight = v.targetRight;
                }
            }
            if (out) {
                size_t i = static_cast<size_t>(v.position);
                float frac = static_cast<float>(v.position - static_cast<double>(i));
                float a = v.data[i];
                // Past the last sample a loop blends towards its first sample and a one-shot
                // towards silence.
                float b = i + 1 < v.count ? v.data[i + 1] : (v.loop ? v.data[0] : 0.0f);
                float s = a + (b - a) * frac;
                out[2 * f] += s * v.gainLeft;
                out[2 * f + 1] += s * v.gainRight;
            }
            v.position += v.step;
            if (v.position >= count) {
                if (!v.loop) {
                    // The clip stays in place: dropping the last reference here could free memory
                    // on the audio thread.
                    v.finished = true;
                    break;
                }
                // Keeps the overshoot so the loop holds its pitch: 101.5 in a clip of 100 samples
                // goes on at 1.5, and a step longer than the clip still lands inside it.
                v.position = std::fmod(v.position, count);
            }
        }
    }
}

void AudioMixer::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}
bool AudioMixer::IsPaused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}
void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}
float AudioMixer::MasterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}
void AudioMixer::SetMuted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}
bool AudioMixer::IsMuted() const {
    std::lock_guard lock(mutex_);
    return muted_;
}

// The generation must match, so an id kept after its slot was reused finds nothing. A voice that
// has merely finished is still found.
AudioMixer::Voice* AudioMixer::Find(VoiceId voice) {
    int slot = static_cast<int>(voice & ((1u << kSlotBits) - 1)) - 1;
    if (slot < 0 || slot >= kMaxVoices) return nullptr;
    Voice& v = voices_[slot];
    return v.used && v.generation == (voice >> kSlotBits) ? &v : nullptr;
}
const AudioMixer::Voice* AudioMixer::Find(VoiceId voice) const {
    return const_cast<AudioMixer*>(this)->Find(voice);
}

void AudioMixer::Apply(Voice& v, const VoiceParams& params, bool immediate) {
    auto safe = [](float x, float fallback) { return std::isfinite(x) ? x : fallback; };
    float left = std::max(0.0f, safe(params.gainLeft, 0));
    float right = std::max(0.0f, safe(params.gainRight, 0));
    float pitch = std::clamp(safe(params.pitch, 1), 0.01f, 8.0f);
    // Converts the clip's rate to the mixer's: a 44100 Hz clip at pitch 1 steps 0.91875 samples
    // per output frame. The pitch floor above keeps the step positive.
    v.step = pitch * static_cast<double>(v.clip->sampleRate) / kSampleRate;
    v.loop = params.loop;
    v.targetLeft = left;
    v.targetRight = right;
    if (immediate) {
        v.gainLeft = left;
        v.gainRight = right;
        v.rampFrames = 0;
    } else if (left != v.gainLeft || right != v.gainRight) {
        // Measured from the gain reached so far, so an update in mid-glide bends the ramp without
        // a jump. From 0 to 1 the step is 1/256.
        v.rampLeft = (left - v.gainLeft) / kRampFrames;
        v.rampRight = (right - v.gainRight) / kRampFrames;
        v.rampFrames = kRampFrames;
    }
}

VoiceId AudioMixer::Start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params,
                          uint64_t owner, float ownerScale) {
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) {
        Log::Warning("Ignored a sound with no samples" +
                     std::string(clip ? " (\"" + clip->name + "\")" : "") + ".");
        return 0;
    }
    std::shared_ptr<const AudioClip> released;  // freed after the lock is dropped
    std::lock_guard lock(mutex_);
    int slot = -1;
    for (int i = 0; i < kMaxVoices; ++i) {
        if (!voices_[i].used || voices_[i].finished) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {  // full: take over the oldest voice
        slot = 0;
        for (int i = 1; i < kMaxVoices; ++i)
            if (voices_[i].startOrder < voices_[slot].startOrder) slot = i;
    }
    Voice& v = voices_[slot];
    // Moved out first, since the reset below would otherwise drop the reference under the lock.
    released = std::move(v.clip);
    // The generation has 24 bits in the id; it wraps within them and skips 0. The bump makes ids
    // of the slot's former voice stale.
    uint32_t generation = (v.generation + 1) & ((1u << (32 - kSlotBits)) - 1);
    v = Voice{};
    v.generation = generation == 0 ? 1 : generation;
    v.clip = std::move(clip);
    v.data = v.clip->samples.data();
    v.count = v.clip->samples.size();
    v.owner = owner;
    v.ownerScale = std::isfinite(ownerScale) ? std::max(0.0f, ownerScale) : 1.0f;
    v.startOrder = nextOrder_++;
    v.used = true;
    // Needs v.clip for its sample rate. Immediate, as a glide up from 0 would soften the sound's
    // onset.
    Apply(v, params, true);
    return MakeId(slot, v.generation);
}

void AudioMixer::Update(VoiceId voice, const VoiceParams& params) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) Apply(*v, params, false);
}

void AudioMixer::UpdateOwner(uint64_t owner, float gainLeft, float gainRight, float pitch) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (!v.used || v.finished || v.owner != owner) continue;
        // Passes the voice's own loop flag back, so a one-shot doesn't start looping with its
        // source.
        Apply(v, VoiceParams{gainLeft * v.ownerScale, gainRight * v.ownerScale, pitch, v.loop},
              false);
    }
}

void AudioMixer::Stop(VoiceId voice) {
    // Declared before the lock, so it is destroyed after it and a clip's memory is freed unlocked.
    std::shared_ptr<const AudioClip> released;
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) {
        released = std::move(v->clip);
        v->used = false;
        v->data = nullptr;
        v->count = 0;
    }
}

void AudioMixer::StopOwner(uint64_t owner) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        // Only marked: the slot and its clip wait for Start to reuse them.
        if (v.used && v.owner == owner) v.finished = true;
    }
}

void AudioMixer::StopAll() {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) v.finished = true;
}

void AudioMixer::SetVoicePaused(VoiceId voice, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->paused = paused;
}

bool AudioMixer::IsPlaying(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(voice);
    return v && !v->finished && !v->paused;
}

float AudioMixer::VoiceTime(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(voice);
    // position counts clip samples, so this is time within the clip, whatever the pitch: 24000 at
    // 48000 Hz is 0.5 s.
    return v && !v->finished ? static_cast<float>(v->position / v->clip->sampleRate) : 0.0f;
}

int AudioMixer::ActiveVoiceCount() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Voice& v : voices_) n += v.used && !v.finished;
    return n;
}

int64_t AudioMixer::MixedFrames() const {
    std::lock_guard lock(mutex_);
    return mixedFrames_;
}

}  // namespace furrow
