// GhostDriver: in a level passed before, a see-through copy of the player's tractor (and of its
// trailer, where the drive had one) drives the best recorded drive of that level beside the
// player, in step with this drive's clock from the level's start, and stops where that drive
// ended. The copy is drawn only: no collider, no body, no tag, no script, so nothing hits it,
// counts it or follows it. Off while the stored "Ghost" choice is off.
//
// The level and its track are looked up after each frame until the level's manager wakes; the
// copies are made once the player's vehicle (and trailer) exist. Placed after every frame.
#pragma once
#include <memory>
#include <string>

#include "core/math.h"
#include "core/script.h"

namespace furrow {

class GhostTrack;

class GhostDriver : public Script {
public:
    float alpha = 0.35f;
    Color tint{0.7f, 0.88f, 1.0f, 1};

    void OnAfterFrame() override;
    // Hidden while the success panel's replay plays.
    void SetHidden(bool hidden);
    // The copies (null until made).
    SceneObject* TractorCopy() const { return tractor_.Get(); }
    SceneObject* TrailerCopy() const { return trailer_.Get(); }
    const GhostTrack* Track() const { return track_.get(); }

    // The active scene's ghost, or null.
    static GhostDriver* Find();
    static void Register();

private:
    bool resolved_ = false;
    bool hidden_ = false;
    std::shared_ptr<const GhostTrack> track_;
    Ref<SceneObject> source_;  // the tractor copied
    Ref<SceneObject> tractor_;
    Ref<SceneObject> trailer_;
};

// A drawn copy of `source` and its active descendants: a new root object `name` with one child
// per enabled mesh renderer (its mesh and its place relative to `source`), standing where
// `source` stands, on the "ignore ray casts" layer. With `alpha` below 1 every part is drawn
// see-through ("Transparent", its colour blended halfway to `tint`) and casts no shadow;
// otherwise it keeps the source's materials. Null when `source` draws nothing.
SceneObject* BuildDrawnCopy(const Transform& source, const std::string& name, float alpha,
                            Color tint);
// The player's tractor (tagged "Player") and the active trailer, or null.
SceneObject* PlayerTractorObject();
SceneObject* PlayerTrailerObject();

}  // namespace furrow
