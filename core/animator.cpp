/*
 * Turns JSON key lists into clips and plays one clip at a time on an object and its descendants.
 * Loading checks the shape and time order of the keys, so sampling can walk them without checks of
 * its own. Play picks a clip, resolves its track targets and writes the first pose; OnFrame then
 * moves time_ on and calls Apply, which samples the keys and writes the values. playing_ is an
 * index into clips, or -1 when nothing plays, and Apply needs it to be valid.
 */
#include "core/animator.h"

#include "core/log.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "core/ui.h"

namespace furrow {
namespace {
// Returns an empty string on success, else the message to report. width must be the number of
// floats in V, because the values are written through a float pointer laid over it.
template <class V>
[[nodiscard]] std::string ReadKeys(const Json& j, const char* what, size_t width,
                                   std::vector<std::pair<float, V>>& out) {
    if (!j.is_array())
        return std::string("\"") + what + "\": expected an array of keys, got " +
               FormatJsonForError(j);
    out.clear();
    for (auto& key : j) {
        // A colour key may leave out its alpha: [0.5, 1, 0, 0] passes with width 4. With width 3 a
        // key needs exactly four numbers.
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
        // Equal times are allowed, and two keys at one time make a jump in Sample.
        if (!out.empty() && t < out.back().first)
            return std::string("\"") + what + "\": key times must not decrease";
        out.emplace_back(t, v);
    }
    return "";
}

// Euler keys in degrees, kept as quaternions so the blend takes the shorter arc.
[[nodiscard]] std::string ReadRotationKeys(const Json& j,
                                           std::vector<std::pair<float, Quat>>& out) {
    std::vector<std::pair<float, Vec3>> euler;
    std::string error = ReadKeys(j, "rotation", 3, euler);
    if (!error.empty()) return error;
    out.clear();
    for (auto& [t, e] : euler) out.emplace_back(t, Quat::Euler(e));
    return "";
}

// An absent list leaves its vector as it was. For a new clip or track that is empty, which tells
// ApplyKeys to leave the property alone.
[[nodiscard]] std::string ReadTransformKeys(const Json& j,
                                            std::vector<std::pair<float, Vec3>>& position,
                                            std::vector<std::pair<float, Quat>>& rotation,
                                            std::vector<std::pair<float, Vec3>>& scale) {
    std::string error;
    if (j.contains("position") &&
        !(error = ReadKeys(j["position"], "position", 3, position)).empty())
        return error;
    if (j.contains("rotation") && !(error = ReadRotationKeys(j["rotation"], rotation)).empty())
        return error;
    if (j.contains("scale") && !(error = ReadKeys(j["scale"], "scale", 3, scale)).empty())
        return error;
    return "";
}

Vec3 Blend(Vec3 a, Vec3 b, float u) {
    return a + (b - a) * u;
}
Color Blend(Color a, Color b, float u) {
    return a + (b - a) * u;
}
Quat Blend(Quat a, Quat b, float u) {
    return Slerp(a, b, u);
}

// Needs at least one key and times that do not decrease. Outside the keys the first or last value
// holds. With keys at 0 and 0.3, t = 0.15 gives u = 0.5, halfway between the two values. When two
// keys share the time 0.5, t = 0.5 gives the first one's value and a later t blends from the
// second.
template <class V>
V Sample(const std::vector<std::pair<float, V>>& keys, float t) {
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            float span = keys[i].first - keys[i - 1].first;
            float u = span > 0 ? (t - keys[i - 1].first) / span : 1;
            return Blend(keys[i - 1].second, keys[i].second, u);
        }
    }
    return keys.back().second;
}

// Empty lists are skipped because Sample needs a key, and so that a clip with scale keys alone
// does not disturb position or rotation.
void ApplyKeys(Transform& t, const std::vector<std::pair<float, Vec3>>& position,
               const std::vector<std::pair<float, Quat>>& rotation,
               const std::vector<std::pair<float, Vec3>>& scale, float time) {
    if (!position.empty()) t.SetLocalPosition(Sample(position, time));
    if (!rotation.empty()) t.SetLocalRotation(Sample(rotation, time));
    if (!scale.empty()) t.SetLocalScale(Sample(scale, time));
}
}  // namespace

std::string FieldTraits<AnimClip>::FromJson(const Json& j, AnimClip& v, const LoadContext&) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        return "expected a clip { \"name\": ..., \"length\": ..., keys... }, got " +
               FormatJsonForError(j);
    // Filled on the side, so v keeps its old value when a check below fails.
    AnimClip clip;
    clip.name = j["name"].get<std::string>();
    if (j.contains("length")) {
        // OnFrame divides by the length when it wraps the time, so zero is refused here.
        if (!j["length"].is_number() || j["length"].get<float>() <= 0)
            return "clip \"" + clip.name + "\": expected a positive length";
        clip.length = j["length"].get<float>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean())
            return "clip \"" + clip.name + "\": expected loop true or false";
        clip.loop = j["loop"].get<bool>();
    }
    std::string error = ReadTransformKeys(j, clip.position, clip.rotation, clip.scale);
    if (error.empty() && j.contains("color")) error = ReadKeys(j["color"], "color", 4, clip.color);
    if (!error.empty()) return "clip \"" + clip.name + "\": " + error;
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array())
            return "clip \"" + clip.name + "\": \"tracks\": expected an array of tracks";
        for (auto& tj : j["tracks"]) {
            if (!tj.is_object() || !tj.contains("path") || !tj["path"].is_string() ||
                tj["path"].get<std::string>().empty())
                return "clip \"" + clip.name +
                       "\": expected a track { \"path\": ..., keys... }, got " +
                       FormatJsonForError(tj);
            AnimTrack track;
            track.path = tj["path"].get<std::string>();
            error = ReadTransformKeys(tj, track.position, track.rotation, track.scale);
            if (!error.empty())
                return "clip \"" + clip.name + "\", track \"" + track.path + "\": " + error;
            clip.tracks.push_back(std::move(track));
        }
    }
    v = std::move(clip);
    return "";
}

// Starts the first clip of this name from time 0. An unknown name changes nothing, so a clip
// already playing goes on.
void Animator::Play(std::string name) {
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == name) {
            playing_ = static_cast<int>(i);
            time_ = 0;
            trackTargets_.clear();
            for (const AnimTrack& track : clips[i].tracks) {
                Transform* part = GetTransform().Find(track.path);
                if (!part)
                    Log::Info("Animator on " + Object().Path() + ": clip \"" + name +
                              "\" moves \"" + track.path + "\", which it does not have.");
                // A missing part still takes a slot, since Apply pairs targets with tracks by
                // index.
                trackTargets_.emplace_back(part ? &part->Object() : nullptr);
            }
            // Writes the pose at time 0 now instead of leaving the old one until the next OnFrame.
            Apply();
            return;
        }
    }
}

// The values last written stay on the object, and time_ keeps its value for ClipTime.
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
    // clips is a public field and may have shrunk since Play, so the index is checked against its
    // size.
    if (playing_ < 0 || playing_ >= static_cast<int>(clips.size())) return;
    float dt =
        updateMode == AnimatorUpdateMode::UnscaledTime ? Time::UnscaledDelta() : Time::Delta();
    const AnimClip& clip = clips[playing_];
    time_ += dt;
    bool finished = false;
    if (time_ >= clip.length) {
        // The overshoot carries into the next round: length 1 and time_ 2.25 give 0.25.
        if (Loops())
            time_ = std::fmod(time_, clip.length);
        else {
            // Held at the exact end, so the final pose is written however long the frame was.
            time_ = clip.length;
            finished = true;
        }
    }
    Apply();
    // Cleared after Apply, which still needs the index to reach the clip.
    if (finished) playing_ = -1;
}

bool Animator::Loops() const {
    if (wrapMode == AnimatorWrapMode::Clip) return clips[playing_].loop;
    return wrapMode == AnimatorWrapMode::Loop;
}

void Animator::Apply() {
    const AnimClip& clip = clips[playing_];
    ApplyKeys(GetTransform(), clip.position, clip.rotation, clip.scale, time_);
    // Both sizes bound the loop, as the clip's tracks may differ from those Play resolved.
    for (size_t i = 0; i < clip.tracks.size() && i < trackTargets_.size(); ++i) {
        if (SceneObject* part = trackTargets_[i].Get()) {
            const AnimTrack& track = clip.tracks[i];
            ApplyKeys(part->GetTransform(), track.position, track.rotation, track.scale, time_);
        }
    }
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
        .Field("wrapMode", &Animator::wrapMode)
        .Op("Play", &Animator::Play)
        .Op("Stop", &Animator::Stop);
}

}  // namespace furrow
