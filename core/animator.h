// Animator: named clips of keyframed local position, local scale and colour, for popups.
//
// Play(name) starts a clip from its beginning; each frame the clip advances by the frame Δ (or
// the unscaled Δ in UnscaledTime mode, so a popup still animates while the game is paused) and
// writes the interpolated values. Colour keys tint the Image and Text of the same object. A clip
// named in playOnEnable starts whenever the animator is enabled.
#pragma once
#include <string>
#include <vector>

#include "core/math.h"
#include "core/reflection.h"
#include "core/script.h"

namespace furrow {

struct AnimClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<std::pair<float, Vec3>> position;
    std::vector<std::pair<float, Vec3>> scale;
    std::vector<std::pair<float, Color>> color;
};

template <>
struct FieldTraits<AnimClip> {
    static constexpr FieldKind kKind = FieldKind::Object;
    // { "name": "Open", "length": 0.3, "loop": false, "scale": [[0, 0,0,0], [0.3, 1,1,1]],
    //   "position": [[t, x, y, z], ...], "color": [[t, r, g, b, a], ...] }
    [[nodiscard]] static std::string FromJson(const Json& j, AnimClip& v, const LoadContext& ctx);
    static std::string Format(const AnimClip& v) { return QuoteString(v.name); }
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };
FURROW_ENUM(AnimatorUpdateMode, "Normal", "UnscaledTime")

class Animator : public Script {
public:
    std::vector<AnimClip> clips;
    std::string playOnEnable;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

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
    int playing_ = -1;
    float time_ = 0;
};

}  // namespace furrow
