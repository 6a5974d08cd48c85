// The built-in sounds, made from oscillators, envelopes and a little noise.
//
// Every clip is deterministic (fixed noise seed) so tests and recordings repeat exactly. Looping
// clips ("engine", "alarm", "ambient") hold a whole number of cycles of every partial, and their
// noise is filtered circularly, so the end joins the start without a click.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/audio_clip.h"

namespace furrow {
namespace {

constexpr int kRate = 48000;
constexpr double kTwoPi = 6.283185307179586;

struct Noise {
    uint32_t state = 0x9e3779b9u;
    // Uniform in [-1, 1).
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

std::shared_ptr<AudioClip> MakeClip(const char* name, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    clip->samples.assign(static_cast<size_t>(seconds * kRate), 0.0f);
    return clip;
}

void Normalize(AudioClip& clip, float peak) {
    float max = 0;
    for (float s : clip.samples) max = std::max(max, std::fabs(s));
    if (max <= 0) return;
    for (float& s : clip.samples) s *= peak / max;
}

// Attack and release in seconds, linear; 1 in between.
float Envelope(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0;
    if (t < attack) return static_cast<float>(t / attack);
    if (t > length - release) return static_cast<float>((length - t) / release);
    return 1;
}

// A square-ish wave: a sine pushed into soft saturation (odd harmonics, no aliasing spikes).
float SoftSquare(double phase, float drive) {
    return std::tanh(drive * static_cast<float>(std::sin(phase))) / std::tanh(drive);
}

// A bell-like note: partials decaying exponentially, the upper ones faster.
void AddBell(AudioClip& clip, double start, double frequency, double decay, float amplitude,
             std::initializer_list<std::pair<double, float>> partials) {
    size_t first = static_cast<size_t>(start * kRate);
    for (size_t i = first; i < clip.samples.size(); ++i) {
        double t = static_cast<double>(i - first) / kRate;
        float attack = static_cast<float>(std::min(1.0, t / 0.004));
        float sum = 0;
        int n = 0;
        for (auto [ratio, gain] : partials) {
            double d = decay / (1.0 + n++ * 0.8);
            sum += gain *
                   static_cast<float>(std::exp(-t / d) * std::sin(kTwoPi * frequency * ratio * t));
        }
        clip.samples[i] += amplitude * attack * sum;
    }
}

std::shared_ptr<AudioClip> Horn(const char* name, double low, double high, float seconds) {
    auto clip = MakeClip(name, seconds);
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Each tone is a pair detuned by a couple of hertz, which gives the horn its beating.
        float s =
            SoftSquare(kTwoPi * low * t, 3) + SoftSquare(kTwoPi * (low + 1.7) * t, 3) +
            0.8f * (SoftSquare(kTwoPi * high * t, 3) + SoftSquare(kTwoPi * (high - 2.1) * t, 3));
        clip->samples[i] = s * Envelope(t, seconds, 0.015, 0.06);
    }
    Normalize(*clip, 0.85f);
    return clip;
}

std::shared_ptr<AudioClip> Success() {
    auto clip = MakeClip("success", 1.0f);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C E G C, rising
    for (int n = 0; n < 4; ++n)
        AddBell(*clip, n * 0.11, notes[n], n == 3 ? 0.35 : 0.18, 1.0f,
                {{1, 1.0f}, {2, 0.3f}, {3, 0.1f}});
    Normalize(*clip, 0.8f);
    return clip;
}

std::shared_ptr<AudioClip> Lost() {
    auto clip = MakeClip("lost", 1.4f);
    // G, E flat, C of C minor falling, the last one sagging in pitch.
    const double notes[] = {392.0, 311.13, 261.63};
    const double starts[] = {0.0, 0.32, 0.64};
    const double lengths[] = {0.3, 0.3, 0.74};
    for (int n = 0; n < 3; ++n) {
        double phase = 0;
        size_t first = static_cast<size_t>(starts[n] * kRate);
        size_t count = static_cast<size_t>(lengths[n] * kRate);
        for (size_t k = 0; k < count && first + k < clip->samples.size(); ++k) {
            double t = static_cast<double>(k) / kRate;
            double f = notes[n] * (n == 2 ? 1.0 - 0.06 * (t / lengths[n]) : 1.0);
            phase += kTwoPi * f / kRate;
            float tone =
                0.7f * SoftSquare(phase, 1.5f) + 0.3f * static_cast<float>(std::sin(2 * phase));
            clip->samples[first + k] += tone * Envelope(t, lengths[n], 0.01, n == 2 ? 0.4 : 0.05);
        }
    }
    Normalize(*clip, 0.75f);
    return clip;
}

std::shared_ptr<AudioClip> Alarm() {
    // Four high-low pairs of 0.25 s; the phase runs on across tone changes and closes on a whole
    // number of cycles ((960 + 770) * 0.25 * 4 = 1730), so the clip loops cleanly.
    auto clip = MakeClip("alarm", 2.0f);
    double phase = 0;
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        bool high = static_cast<int>(t / 0.25) % 2 == 0;
        phase += kTwoPi * (high ? 960.0 : 770.0) / kRate;
        clip->samples[i] = SoftSquare(phase, 2.5f);
    }
    Normalize(*clip, 0.7f);
    return clip;
}

std::shared_ptr<AudioClip> Purchase() {
    auto clip = MakeClip("purchase", 0.9f);
    // The drawer's mechanical clack: a short burst of noise...
    Noise noise;
    for (size_t i = 0; i < static_cast<size_t>(0.03 * kRate); ++i) {
        double t = static_cast<double>(i) / kRate;
        clip->samples[i] += 0.5f * noise.Next() * static_cast<float>(std::exp(-t / 0.006));
    }
    // ...then two bright bell strikes with inharmonic partials.
    AddBell(*clip, 0.04, 2093.0, 0.35, 0.8f, {{1, 1.0f}, {2.76, 0.5f}, {5.4, 0.25f}});
    AddBell(*clip, 0.16, 2637.0, 0.45, 0.9f, {{1, 1.0f}, {2.76, 0.45f}, {5.4, 0.2f}});
    Normalize(*clip, 0.8f);
    return clip;
}

std::shared_ptr<AudioClip> EngineLoop() {
    // One second: every partial is a whole number of hertz, so the loop closes seamlessly. The
    // firing pulse (15 Hz) modulates a stack of harmonics of 30 Hz; the pitch of the source
    // follows the revs.
    auto clip = MakeClip("engine", 1.0f);
    const float harmonics[] = {1.0f, 0.7f, 0.45f, 0.35f, 0.2f, 0.12f, 0.08f};
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        float sum = 0;
        for (int h = 0; h < 7; ++h)
            sum +=
                harmonics[h] * static_cast<float>(std::sin(kTwoPi * 30.0 * (h + 1) * t + h * 0.7));
        float pulse = 0.75f + 0.25f * static_cast<float>(std::sin(kTwoPi * 15.0 * t));
        clip->samples[i] = sum * pulse;
    }
    // Low-passed noise for the mechanical rasp, filtered twice round the buffer so its state at
    // the end matches the start.
    Noise noise;
    std::vector<float> raw(clip->samples.size());
    for (float& s : raw) s = noise.Next();
    float state = 0;
    const float a = 0.05f;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < raw.size(); ++i) {
            state += a * (raw[i] - state);
            if (pass == 1) clip->samples[i] += 1.2f * state;
        }
    }
    Normalize(*clip, 0.7f);
    return clip;
}

std::shared_ptr<AudioClip> Click() {
    auto clip = MakeClip("click", 0.03f);
    Noise noise;
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        float decay = static_cast<float>(std::exp(-t / 0.003));
        clip->samples[i] = decay * (0.7f * static_cast<float>(std::sin(kTwoPi * 2500.0 * t)) +
                                    0.3f * noise.Next());
    }
    Normalize(*clip, 0.6f);
    return clip;
}

std::shared_ptr<AudioClip> Ambient() {
    // The countryside's bed: wind as twice low-passed noise swelling slowly (one swell per loop,
    // so the loop closes), filtered round the buffer like the engine's rasp.
    auto clip = MakeClip("ambient", 2.0f);
    Noise noise;
    std::vector<float> raw(clip->samples.size());
    for (float& s : raw) s = noise.Next();
    float first = 0, second = 0;
    const float a = 0.02f;
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < raw.size(); ++i) {
            first += a * (raw[i] - first);
            second += a * (first - second);
            if (pass == 2) {
                double t = static_cast<double>(i) / kRate;
                float swell = 0.7f + 0.3f * static_cast<float>(std::sin(kTwoPi * 0.5 * t));
                clip->samples[i] = second * swell;
            }
        }
    }
    Normalize(*clip, 0.6f);
    return clip;
}

}  // namespace

const std::vector<std::string>& SynthesizedClipNames() {
    static const std::vector<std::string> names = {
        "horn", "horn2", "success", "lost", "alarm", "purchase", "engine", "click", "ambient"};
    return names;
}

std::shared_ptr<AudioClip> SynthesizeClip(const std::string& name) {
    if (name == "horn") return Horn("horn", 330.0, 415.3, 0.7f);
    if (name == "horn2") return Horn("horn2", 466.2, 587.3, 0.45f);
    if (name == "success") return Success();
    if (name == "lost") return Lost();
    if (name == "alarm") return Alarm();
    if (name == "purchase") return Purchase();
    if (name == "engine") return EngineLoop();
    if (name == "click") return Click();
    if (name == "ambient") return Ambient();
    return nullptr;
}

}  // namespace furrow
