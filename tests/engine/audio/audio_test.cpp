// Audio through the real engine and mixer: components in a scene, mixed with MixInto (no device)
// and, once, through SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/core_types.h"
#include "core/engine.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/transform.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"

namespace furrow {
namespace {

constexpr int kRate = AudioMixer::kSampleRate;

std::shared_ptr<AudioClip> Sine(float frequency, float seconds, int rate = kRate) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "sine";
    clip->sampleRate = rate;
    clip->samples.resize(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = 0.5f * std::sin(2 * kPi * frequency * static_cast<float>(i) / rate);
    return clip;
}

// Power of `frequency` in a mono signal (Goertzel), normalised by the length.
double Goertzel(const std::vector<float>& x, double frequency, int rate = kRate) {
    double w = 2 * M_PI * frequency / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (float v : x) {
        double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / (static_cast<double>(x.size()) * x.size());
}

double Rms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / x.size());
}

struct Stereo {
    std::vector<float> left, right;
};

Stereo Mix(float seconds) {
    int frames = static_cast<int>(seconds * kRate);
    std::vector<float> buffer(static_cast<size_t>(frames) * 2);
    AudioMixer::Get().MixInto(buffer.data(), frames);
    Stereo out;
    for (int f = 0; f < frames; ++f) {
        out.left.push_back(buffer[2 * f]);
        out.right.push_back(buffer[2 * f + 1]);
    }
    return out;
}

std::vector<float> Slice(const std::vector<float>& x, float from, float to, int rate = kRate) {
    size_t a = std::min(x.size(), static_cast<size_t>(from * rate));
    size_t b = std::min(x.size(), static_cast<size_t>(to * rate));
    return std::vector<float>(x.begin() + a, x.begin() + b);
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreTypes();
        RegisterAudioTypes();
        AudioMixer& mixer = AudioMixer::Get();
        mixer.StopAll();
        mixer.SetPaused(false);
        mixer.SetMuted(false);
        mixer.SetMasterVolume(1);
    }
    void TearDown() override { AudioMixer::Get().StopAll(); }

    AudioSource* MakeSource(std::shared_ptr<AudioClip> clip, Vec3 position = {}) {
        SceneObject* object = engine.CreateObject("Speaker");
        object->GetTransform().SetPosition(position);
        auto* source = object->AddComponent<AudioSource>();
        source->SetClip(std::move(clip));
        return source;
    }

    Engine engine{EngineOptions{}, nullptr};
};

TEST_F(AudioTest, PlayingClipHasEnergyAtItsFrequencyAndPitchScalesIt) {
    struct Case {
        float clipHz;
        int clipRate;
        float pitch;
        float expectHz;
    };
    // A clip at another sample rate is resampled to the mixer's, and pitch multiplies the rate.
    for (Case c : {Case{440, kRate, 1, 440}, Case{440, kRate, 2, 880}, Case{300, 24000, 1, 300},
                   Case{600, kRate, 0.5f, 300}}) {
        SCOPED_TRACE(testing::Message()
                     << c.clipHz << " Hz at " << c.clipRate << ", pitch " << c.pitch);
        AudioSource* source = MakeSource(Sine(c.clipHz, 1.0f, c.clipRate));
        source->pitch = c.pitch;
        source->Play();
        Stereo out = Mix(0.1f);
        double at = Goertzel(out.left, c.expectHz);
        EXPECT_GT(at, 0.03);  // a 0.5-amplitude sine gives 0.0625
        EXPECT_GT(at, 100 * Goertzel(out.left, c.expectHz * 1.5));
        EXPECT_GT(at, 100 * Goertzel(out.left, c.expectHz / 1.5));
        source->Stop();
    }
}

TEST_F(AudioTest, DistanceAttenuatesByLogarithmicRolloff) {
    struct Case {
        float near, far, minDistance, maxDistance, blend, expectRatio;
    };
    const Case cases[] = {
        {4, 8, 1, 500, 1, 0.5f},      // twice as far: half the amplitude
        {2, 6, 2, 500, 1, 1 / 3.0f},  // measured from minDistance
        {0.5f, 1, 1, 500, 1, 1},      // inside minDistance: full volume
        {20, 40, 1, 20, 1, 1},        // past maxDistance: held
        {4, 8, 1, 500, 0, 1},         // 2D ignores distance
        {4, 8, 1, 500, 0.5f, (0.5f + 0.5f / 8) / (0.5f + 0.5f / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.near << " vs " << c.far << " blend " << c.blend);
        double rms[2];
        float distances[2] = {c.near, c.far};
        for (int i = 0; i < 2; ++i) {
            AudioSource* source = MakeSource(Sine(440, 1), Vec3{0, 0, distances[i]});
            source->spatialBlend = c.blend;
            source->minDistance = c.minDistance;
            source->maxDistance = c.maxDistance;
            source->Play();
            rms[i] = Rms(Mix(0.1f).left);
            source->Stop();
        }
        EXPECT_GT(rms[0], 0.01);
        EXPECT_NEAR(rms[1] / rms[0], c.expectRatio, 0.01);
    }
}

TEST_F(AudioTest, ListenerOnMainCameraPlacesAndPansTheSound) {
    SceneObject* camera = engine.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<AudioListener>();
    camera->GetTransform().SetPosition({100, 0, 0});
    // The source is 4 m ahead of the origin but 4 m to the camera's right once it turns to face -x
    // (heading 270 turns +z to -x, so its right axis is +z).
    camera->GetTransform().SetEulerAngles({0, 270, 0});
    AudioSource* source = MakeSource(Sine(440, 1), Vec3{100, 0, 4});
    source->spatialBlend = 1;
    source->Play();
    Stereo out = Mix(0.1f);
    double expected =
        0.5 / std::sqrt(2.0) / 4;  // rms of the sine, rolled off at 4 m, right ear full
    EXPECT_NEAR(Rms(out.right), expected, expected * 0.02);
    EXPECT_NEAR(Rms(out.left), expected * 0.2, expected * 0.02);

    // Moving the source follows at the end of the next frame.
    source->GetTransform().SetPosition({100, 0, 8});
    engine.RunFrame(1 / 60.0f);
    Mix(0.02f);  // gains glide for a few milliseconds
    EXPECT_NEAR(Rms(Mix(0.1f).right), expected / 2, expected * 0.02);

    // Without a main camera the listener sits at the origin facing +z: the source is ~100 m away
    // to its right.
    camera->SetTag("Untagged");
    engine.RunFrame(1 / 60.0f);
    Mix(0.02f);
    Stereo far = Mix(0.1f);
    double farExpected = 0.5 / std::sqrt(2.0) / std::sqrt(100.0 * 100 + 64);
    EXPECT_NEAR(Rms(far.right), farExpected, farExpected * 0.02);
    EXPECT_LT(Rms(far.left), Rms(far.right) / 3);
}

TEST_F(AudioTest, StoppedPausedAndSwitchedOffSourcesAreSilent) {
    AudioSource* source = MakeSource(Sine(440, 2));
    source->Play();
    EXPECT_GT(Rms(Mix(0.05f).left), 0.1);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    float heldAt = source->PlaybackTime();
    EXPECT_EQ(Rms(Mix(0.05f).left), 0);
    EXPECT_FLOAT_EQ(source->PlaybackTime(), heldAt);
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_GT(Rms(Mix(0.05f).left), 0.1);
    EXPECT_NEAR(source->PlaybackTime(), heldAt + 0.05f, 1e-3);

    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Rms(Mix(0.05f).left), 0);

    source->Play();
    source->Object().SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Rms(Mix(0.05f).left), 0);
    source->Play();  // refused (logged) while switched off
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, LoopKeepsPlayingPastTheEndAndOneShotsEnd) {
    auto shortClip = Sine(1000, 0.05f);
    AudioSource* looping = MakeSource(shortClip);
    looping->loop = true;
    looping->Play();
    AudioSource* once = MakeSource(Sine(1500, 0.05f));
    once->Play();
    once->PlayOneShot(Sine(500, 0.05f), 0.5f);
    EXPECT_EQ(AudioMixer::Get().ActiveVoiceCount(), 3);

    Stereo out = Mix(0.2f);
    EXPECT_TRUE(looping->IsPlaying());
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(AudioMixer::Get().ActiveVoiceCount(), 1);
    // The tail is the loop alone: 1000 Hz, nothing left of the plain clip or the one-shot.
    std::vector<float> tail = Slice(out.left, 0.1f, 0.2f);
    EXPECT_GT(Goertzel(tail, 1000), 0.03);
    EXPECT_LT(Goertzel(tail, 1500), 1e-6);
    EXPECT_LT(Goertzel(tail, 500), 1e-6);
    // Both ran during the first 50 ms; the one-shot at half volume.
    std::vector<float> head = Slice(out.left, 0.0f, 0.05f);
    EXPECT_NEAR(std::sqrt(Goertzel(head, 500) / Goertzel(head, 1000)), 0.5, 0.05);

    looping->loop = false;  // takes effect at the end of the frame: the loop finishes its round
    engine.RunFrame(1 / 60.0f);
    Mix(0.06f);
    EXPECT_FALSE(looping->IsPlaying());
}

TEST_F(AudioTest, PausedMutedAndMasterVolume) {
    AudioMixer& mixer = AudioMixer::Get();
    AudioSource* source = MakeSource(Sine(440, 2));
    source->Play();
    double full = Rms(Mix(0.05f).left);
    float at = source->PlaybackTime();

    mixer.SetPaused(true);
    Stereo paused = Mix(0.1f);
    EXPECT_EQ(Rms(paused.left) + Rms(paused.right), 0);
    EXPECT_FLOAT_EQ(source->PlaybackTime(), at);  // holds its place
    EXPECT_TRUE(source->IsPlaying());
    mixer.SetPaused(false);

    mixer.SetMasterVolume(0.25f);
    EXPECT_NEAR(Rms(Mix(0.05f).left) / full, 0.25, 0.01);
    mixer.SetMuted(true);
    EXPECT_EQ(Rms(Mix(0.05f).left), 0);
    EXPECT_GT(source->PlaybackTime(), at + 0.09f);  // muted still advances
}

TEST_F(AudioTest, PlayOnCreateAndClipNamedInSceneData) {
    struct NoPaths : LoadContext {
        SceneObject* ResolvePath(const std::string&) const override { return nullptr; }
    } context;
    const TypeInfo* type = Reflection::Find("AudioSource");
    ASSERT_NE(type, nullptr);
    SceneObject* object = engine.CreateObject("Horn");
    object->SetActive(false);
    Component* component = object->AddComponentByName("AudioSource");
    ASSERT_NE(component, nullptr);
    auto* source = static_cast<AudioSource*>(component);
    EXPECT_EQ(type->FindField("clip")->apply(*component, "horn", context), "");
    EXPECT_EQ(type->FindField("playOnCreate")->apply(*component, true, context), "");
    EXPECT_NE(type->FindField("clip")
                  ->apply(*component, "no-such-sound", context)
                  .find("no sound clip named"),
              std::string::npos);
    EXPECT_EQ(type->FindField("clip")->format(*component), "\"horn\"");

    EXPECT_FALSE(source->IsPlaying());
    object->SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_GT(Goertzel(Mix(0.1f).left, 330), 1e-3);

    // A binding plays a one-shot by name; an unknown name is logged and plays nothing.
    int before = AudioMixer::Get().ActiveVoiceCount();
    type->FindOp("PlayOneShot")->invoke(*component, std::string("click"));
    type->FindOp("PlayOneShot")->invoke(*component, std::string("nothing"));
    EXPECT_EQ(AudioMixer::Get().ActiveVoiceCount(), before + 1);
}

TEST_F(AudioTest, VoicePoolTakesOverTheOldestWhenFull) {
    AudioMixer& mixer = AudioMixer::Get();
    auto clip = Sine(440, 1);
    VoiceId first = mixer.Start(clip, {});
    for (int i = 1; i < AudioMixer::kMaxVoices; ++i) mixer.Start(clip, {});
    EXPECT_TRUE(mixer.IsPlaying(first));
    VoiceId extra = mixer.Start(clip, {});
    EXPECT_TRUE(mixer.IsPlaying(extra));
    EXPECT_FALSE(mixer.IsPlaying(first));  // a stale handle names nothing
    mixer.Stop(first);                     // and stopping it touches no other voice
    EXPECT_TRUE(mixer.IsPlaying(extra));
    EXPECT_EQ(mixer.ActiveVoiceCount(), AudioMixer::kMaxVoices);
    EXPECT_EQ(mixer.Start(std::make_shared<AudioClip>(), {}), 0u);  // empty clip refused
}

TEST_F(AudioTest, DummyDeviceMixesOnTheAudioThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioMixer& mixer = AudioMixer::Get();
    ASSERT_TRUE(mixer.OpenDevice());
    AudioSource* source = MakeSource(Sine(440, 0.5f));
    source->loop = true;
    source->Play();
    int64_t start = mixer.MixedFrames();
    for (int i = 0; i < 200 && mixer.MixedFrames() - start < kRate / 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(mixer.MixedFrames() - start, kRate / 10);
    EXPECT_GT(source->PlaybackTime(), 0.0f);
    // The game thread keeps changing the source while the callback runs.
    for (int i = 0; i < 50; ++i) {
        source->pitch = 1 + i * 0.02f;
        engine.RunFrame(1 / 60.0f);
    }
    EXPECT_TRUE(source->IsPlaying());
    mixer.CloseDevice();
    EXPECT_FALSE(mixer.HasDevice());
}

// ---- the built-in clips
// --------------------------------------------------------------------------

TEST(SynthesizedClips, EachIsAUsableSound) {
    for (const std::string& name : SynthesizedClipNames()) {
        SCOPED_TRACE(name);
        std::string error;
        auto clip = LoadAsset<AudioClip>(name, error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(clip->sampleRate, kRate);
        EXPECT_GT(clip->Length(), 0.02f);
        EXPECT_LT(clip->Length(), 3.0f);
        float peak = 0;
        for (float s : clip->samples) {
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
        }
        EXPECT_GT(peak, 0.5f);
        EXPECT_LE(peak, 0.9f);
    }
    std::string error;
    EXPECT_EQ(LoadAsset<AudioClip>("kazoo", error), nullptr);
    EXPECT_NE(error.find("kazoo"), std::string::npos);
}

TEST(SynthesizedClips, SoundLikeWhatTheyAre) {
    auto load = [](const char* name) { return SynthesizeClip(name)->samples; };
    auto louder = [](const std::vector<float>& x, double a, double b) {
        return Goertzel(x, a) > 4 * Goertzel(x, b);
    };
    std::vector<float> horn = load("horn"), horn2 = load("horn2");
    EXPECT_TRUE(louder(Slice(horn, 0.1f, 0.5f), 330, 466));
    EXPECT_TRUE(louder(Slice(horn2, 0.1f, 0.3f), 466, 330));  // the second horn is higher

    std::vector<float> success = load("success");  // rising C E G C
    EXPECT_TRUE(louder(Slice(success, 0.0f, 0.1f), 523.25, 1046.5));
    EXPECT_TRUE(louder(Slice(success, 0.4f, 0.6f), 1046.5, 523.25));

    std::vector<float> lost = load("lost");  // falling G E-flat C
    EXPECT_TRUE(louder(Slice(lost, 0.02f, 0.28f), 392, 261.63));
    EXPECT_TRUE(louder(Slice(lost, 0.34f, 0.6f), 311.13, 392));
    EXPECT_TRUE(louder(Slice(lost, 0.66f, 0.9f), 261.63, 392));

    std::vector<float> alarm = load("alarm");  // high and low tones alternate
    EXPECT_TRUE(louder(Slice(alarm, 0.0f, 0.25f), 960, 770));
    EXPECT_TRUE(louder(Slice(alarm, 0.25f, 0.5f), 770, 960));

    std::vector<float> purchase = load("purchase");  // a bright ding
    EXPECT_TRUE(louder(Slice(purchase, 0.05f, 0.15f), 2093, 523));

    std::vector<float> engineLoop = load("engine");  // a low rumble
    EXPECT_TRUE(louder(engineLoop, 60, 600));
    EXPECT_GT(Goertzel(engineLoop, 30), 1e-3);

    std::vector<float> click = load("click");
    EXPECT_LT(click.size(), static_cast<size_t>(kRate / 20));
    EXPECT_GT(Rms(Slice(click, 0, 0.005f)),
              20 * Rms(Slice(click, 0.02f, 0.03f)));  // a tick that dies at once
}

TEST(SynthesizedClips, LoopingClipsJoinWithoutAClick) {
    for (const char* name : {"engine", "alarm", "ambient"}) {
        SCOPED_TRACE(name);
        const std::vector<float> s = SynthesizeClip(name)->samples;
        float largestStep = 0;
        for (size_t i = 1; i < s.size(); ++i)
            largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), largestStep * 1.01f);
    }
}

}  // namespace
}  // namespace furrow
