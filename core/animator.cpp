#include "core/animator.h"

#include "core/scene_object.h"
#include "core/time.h"
#include "core/ui.h"

namespace furrow {
namespace {
template <class V>
[[nodiscard]] std::string ReadKeys(const Json& j, const char* what, size_t width,
                                   std::vector<std::pair<float, V>>& out) {
    if (!j.is_array())
        return std::string("\"") + what + "\": expected an array of keys, got " +
               FormatJsonForError(j);
    out.clear();
    for (auto& key : j) {
        bool ok = key.is_array() && (key.size() == width + 1 || (width == 4 && key.size() == 4));
        for (size_t i = 0; ok && i < key.size(); ++i) ok = key[i].is_number();
        if (!ok)
            return std::string("\"") + what + "\": expected keys [time, values...], got " +
                   FormatJsonForError(key);
        V v{};
        float* f = reinterpret_cast<float*>(&v);
        for (size_t i = 1; i < key.size(); ++i) f[i - 1] = key[i].get<float>();
        if constexpr (std::is_same_v<V, Color>) {
            if (key.size() == 4) v.a = 1;
        }
        float t = key[0].get<float>();
        if (!out.empty() && t < out.back().first)
            return std::string("\"") + what + "\": key times must not decrease";
        out.emplace_back(t, v);
    }
    return "";
}

template <class V>
V Sample(const std::vector<std::pair<float, V>>& keys, float t) {
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            float span = keys[i].first - keys[i - 1].first;
            float u = span > 0 ? (t - keys[i - 1].first) / span : 1;
            return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * u;
        }
    }
    return keys.back().second;
}
}  // namespace

std::string FieldTraits<AnimClip>::FromJson(const Json& j, AnimClip& v, const LoadContext&) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        return "expected a clip { \"name\": ..., \"length\": ..., keys... }, got " +
               FormatJsonForError(j);
    AnimClip clip;
    clip.name = j["name"].get<std::string>();
    if (j.contains("length")) {
        if (!j["length"].is_number() || j["length"].get<float>() <= 0)
            return "clip \"" + clip.name + "\": expected a positive length";
        clip.length = j["length"].get<float>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean())
            return "clip \"" + clip.name + "\": expected loop true or false";
        clip.loop = j["loop"].get<bool>();
    }
    std::string error;
    if (j.contains("position") &&
        !(error = ReadKeys(j["position"], "position", 3, clip.position)).empty())
        return "clip \"" + clip.name + "\": " + error;
    if (j.contains("scale") && !(error = ReadKeys(j["scale"], "scale", 3, clip.scale)).empty())
        return "clip \"" + clip.name + "\": " + error;
    if (j.contains("color") && !(error = ReadKeys(j["color"], "color", 4, clip.color)).empty())
        return "clip \"" + clip.name + "\": " + error;
    v = std::move(clip);
    return "";
}

void Animator::Play(std::string name) {
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == name) {
            playing_ = static_cast<int>(i);
            time_ = 0;
            Apply();
            return;
        }
    }
}

void Animator::Stop() {
    playing_ = -1;
}

std::string Animator::CurrentClip() const {
    return playing_ >= 0 ? clips[playing_].name : "";
}

void Animator::OnEnable() {
    if (!playOnEnable.empty()) Play(playOnEnable);
}

void Animator::OnFrame() {
    if (playing_ < 0 || playing_ >= static_cast<int>(clips.size())) return;
    float dt =
        updateMode == AnimatorUpdateMode::UnscaledTime ? Time::UnscaledDelta() : Time::Delta();
    const AnimClip& clip = clips[playing_];
    time_ += dt;
    bool finished = false;
    if (time_ >= clip.length) {
        if (clip.loop)
            time_ = std::fmod(time_, clip.length);
        else {
            time_ = clip.length;
            finished = true;
        }
    }
    Apply();
    if (finished) playing_ = -1;
}

void Animator::Apply() {
    const AnimClip& clip = clips[playing_];
    Transform& t = GetTransform();
    if (!clip.position.empty()) t.SetLocalPosition(Sample(clip.position, time_));
    if (!clip.scale.empty()) t.SetLocalScale(Sample(clip.scale, time_));
    if (!clip.color.empty()) {
        Color c = Sample(clip.color, time_);
        if (auto* img = Object().GetComponent<Image>()) img->color = c;
        if (auto* txt = Object().GetComponent<Text>()) txt->color = c;
    }
}

void Animator::Register() {
    RegisterType<Animator>("Animator")
        .Field("clips", &Animator::clips)
        .Field("playOnEnable", &Animator::playOnEnable)
        .Field("updateMode", &Animator::updateMode)
        .Op("Play", &Animator::Play)
        .Op("Stop", &Animator::Stop);
}

}  // namespace furrow
