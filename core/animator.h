// Animator: named clips of keyframed local position, rotation, scale and colour, for popups and
// for the jointed models of the world (an animal's head and legs).
//
// Play(name) starts a clip from its beginning; each frame the clip advances by the frame Δ (or
// the unscaled Δ in UnscaledTime mode, so a popup still animates while the game is paused) and
// writes the interpolated values. Colour keys tint the Image and Text of the same object. A clip's
// tracks move descendants named by a path from the animator's object; the paths are looked up
// when the clip starts, and a part that is missing then (or destroyed later) is left out. Rotation
// keys are Euler degrees, blended along the shorter arc. A clip named in playOnEnable starts
// whenever the animator is enabled. wrapMode Loop or Once overrides each clip's own loop flag.
#pragma once
#include <string>
#include <vector>

#include "core/handle.h"
#include "core/math.h"
#include "core/reflection.h"
#include "core/script.h"

namespace furrow {

// Keys of one transform: the animator's own object (empty path) or a descendant.
struct AnimTrack {
    std::string path;
    std::vector<std::pair<float, Vec3>> position;
    std::vector<std::pair<float, Quat>> rotation;
    std::vector<std::pair<float, Vec3>> scale;
};

struct AnimClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<std::pair<float, Vec3>> position;
    std::vector<std::pair<float, Quat>> rotation;
    std::vector<std::pair<float, Vec3>> scale;
    std::vector<std::pair<float, Color>> color;
    std::vector<AnimTrack> tracks;
};

template <>
struct FieldTraits<AnimClip> {
    static constexpr FieldKind kKind = FieldKind::Object;
    // { "name": "Open", "length": 0.3, "loop": false, "scale": [[0, 0,0,0], [0.3, 1,1,1]],
    //   "position": [[t, x, y, z], ...], "rotation": [[t, ex, ey, ez], ...] (Euler degrees),
    //   "color": [[t, r, g, b, a], ...],
    //   "tracks": [{ "path": "Head", "rotation": [...], "position": [...], "scale": [...] }] }
    [[nodiscard]] static std::string FromJson(const Json& j, AnimClip& v, const LoadContext& ctx);
    static std::string Format(const AnimClip& v) { return QuoteString(v.name); }
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };
FURROW_ENUM(AnimatorUpdateMode, "Normal", "UnscaledTime")

enum class AnimatorWrapMode { Clip, Loop, Once };
FURROW_ENUM(AnimatorWrapMode, "Clip", "Loop", "Once")

class Animator : public Script {
public:
    std::vector<AnimClip> clips;
    std::string playOnEnable;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    AnimatorWrapMode wrapMode = AnimatorWrapMode::Clip;

    void Play(std::string name);
    void Stop();
    bool IsPlaying() const { return playing_ >= 0; }
    std::string CurrentClip() const;
    float ClipTime() const { return time_; }

    void OnEnable() override;
    void OnFrame() override;

    static void Register();

private:
    void Apply();
    bool Loops() const;
    int playing_ = -1;
    // The playing clip's track targets, in track order (resolved by Play).
    std::vector<Ref<SceneObject>> trackTargets_;
    float time_ = 0;
};

}  // namespace furrow
