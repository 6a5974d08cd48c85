// GhostTrack: where the player's tractor and trailer were during a drive (their simulated poses),
// sampled about ten times a second from the level's start, so that a drive can be drawn again (a
// ghost beside the next drive, the success panel's replay) without simulating it.
//
// GhostTracks hands tracks from whoever keeps the drives (the executable) to the level's
// scripts: the best drive of a level and the drive just finished. Both are shared, read-only.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "core/math.h"

namespace furrow {

struct GhostPose {
    float time = 0;  // seconds of the physics clock since the level's start
    Vec3 tractorPosition;
    Quat tractorRotation;
    bool hasTrailer = false;
    Vec3 trailerPosition;
    Quat trailerRotation;
};

class GhostTrack {
public:
    // Seconds between two samples.
    static constexpr float kInterval = 0.1f;
    // Poses in rising time.
    std::vector<GhostPose> poses;

    bool Empty() const { return poses.empty(); }
    float Duration() const { return poses.empty() ? 0 : poses.back().time; }
    // The pose at `time`: between two samples positions are blended linearly and rotations
    // spherically; before the first sample the first, after the last the last. The trailer
    // shows only where both samples had one. False for an empty track.
    bool PoseAt(float time, GhostPose& out) const;
};

// The pose of the level's player now, stamped `time`: the tractor tagged "Player" and the active
// trailer, as their transforms stand. False when there is no player.
bool CurrentGhostPose(float time, GhostPose& out);

class GhostTracks {
public:
    // (level index, level type) → the best recorded drive of that level, or null.
    using BestSource = std::function<std::shared_ptr<const GhostTrack>(int level, int type)>;
    static void SetBestSource(BestSource source);
    static std::shared_ptr<const GhostTrack> Best(int level, int type);

    // The drive finished last in the active scene (null once another scene is active).
    static void SetLastDrive(std::shared_ptr<const GhostTrack> track);
    static std::shared_ptr<const GhostTrack> LastDrive();
};

}  // namespace furrow
