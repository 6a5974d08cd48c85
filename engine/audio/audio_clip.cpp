/*
 * Keeps a map from clip names to builder functions, so samples are computed when Build asks for a
 * clip, not when its name is registered. The synthesised names go in when the map is first used,
 * so Register can replace them.
 */
#include "engine/audio/audio_clip.h"

#include <map>
#include <mutex>

namespace furrow {
namespace {

struct Library {
    std::map<std::string, AudioClipLibrary::Builder> builders;
    Library() {
        for (const std::string& name : SynthesizedClipNames()) {
            builders[name] = [name] { return SynthesizeClip(name); };
        }
    }
};

Library& GetLibrary() {
    static Library library;
    return library;
}

}  // namespace

void AudioClipLibrary::Register(const std::string& name, Builder builder) {
    GetLibrary().builders[name] = std::move(builder);
}

std::shared_ptr<AudioClip> AudioClipLibrary::Build(const std::string& name) {
    auto& builders = GetLibrary().builders;
    auto it = builders.find(name);
    // A name may be registered with an empty function; calling that would throw.
    if (it == builders.end() || !it->second) return nullptr;
    auto clip = it->second();
    if (clip && clip->name.empty()) clip->name = name;
    return clip;
}

bool AudioClipLibrary::Has(const std::string& name) {
    return GetLibrary().builders.count(name) != 0;
}

std::vector<std::string> AudioClipLibrary::Names() {
    std::vector<std::string> names;
    for (auto& [name, _] : GetLibrary().builders) names.push_back(name);
    return names;
}

}  // namespace furrow
