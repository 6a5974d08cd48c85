// AudioClip: a mono sound in memory, and the library of clips scene data can name.
//
// Clips are immutable once built and shared (std::shared_ptr) between the sources that play them;
// the mixer reads their samples on the audio thread, so nobody changes a clip after it is handed
// out. The built-in clips ("horn", "horn2", "success", "lost", "alarm", "purchase", "engine",
// "click", "ambient") are synthesised on first use.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/assets.h"

namespace furrow {

struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    std::vector<float> samples;  // mono, nominally in [-1, 1]

    float Length() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f;
    }
};

class AudioClipLibrary {
public:
    using Builder = std::function<std::shared_ptr<AudioClip>()>;
    // Replaces any clip of the same name. Call on the game thread.
    static void Register(const std::string& name, Builder builder);
    // A newly built clip, or nullptr for an unknown name.
    static std::shared_ptr<AudioClip> Build(const std::string& name);
    static bool Has(const std::string& name);
    static std::vector<std::string> Names();
};

// The synthesised clips by name (used by the library; exposed for tools and tests).
std::shared_ptr<AudioClip> SynthesizeClip(const std::string& name);
const std::vector<std::string>& SynthesizedClipNames();

template <>
struct AssetTraits<AudioClip> {
    static constexpr const char* kKind = "sound clip";
    static std::shared_ptr<AudioClip> Load(const std::string& name, std::string& error) {
        auto clip = AudioClipLibrary::Build(name);
        if (!clip) error = "no sound clip named \"" + name + "\"";
        return clip;
    }
};

}  // namespace furrow
