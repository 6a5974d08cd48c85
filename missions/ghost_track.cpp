/*
 * Reads poses back from a recorded track, takes the player's present pose for a new sample, and
 * passes tracks between their keeper and the level's scripts. PoseAt blends neighbouring samples,
 * and CurrentGhostPose fills one sample from the scene. SetBestSource and SetLastDrive store into
 * function-local statics that Best and LastDrive read, so what they hold does not belong to a
 * scene object.
 */
#include "missions/ghost_track.h"

#include <algorithm>

#include "core/engine.h"
#include "core/scene_object.h"
#include "core/time.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/trailer.h"

namespace furrow {

bool GhostTrack::PoseAt(float time, GhostPose& out) const {
    if (poses.empty()) return false;
    // Finds the first sample later than `time`, which relies on the poses being in rising time.
    // With samples at 0.1 and 0.2, a time of 0.125 gives k = 0.25.
    auto after = std::upper_bound(poses.begin(), poses.end(), time,
                                  [](float t, const GhostPose& p) { return t < p.time; });
    if (after == poses.begin()) {
        out = poses.front();
    } else if (after == poses.end()) {
        out = poses.back();
    } else {
        const GhostPose& a = *(after - 1);
        const GhostPose& b = *after;
        const float span = b.time - a.time;
        const float k = span > 0 ? (time - a.time) / span : 1;
        out.tractorPosition = Lerp(a.tractorPosition, b.tractorPosition, k);
        out.tractorRotation = Slerp(a.tractorRotation, b.tractorRotation, k);
        // CurrentGhostPose stores the origin as the position of an absent trailer, so a blend with
        // such a sample would slide the trailer across the level.
        out.hasTrailer = a.hasTrailer && b.hasTrailer;
        out.trailerPosition = Lerp(a.trailerPosition, b.trailerPosition, k);
        out.trailerRotation = Slerp(a.trailerRotation, b.trailerRotation, k);
    }
    // The time asked for, even when the pose is that of the first or last sample.
    out.time = time;
    return true;
}

namespace {

// The active trailer. Kept between samples; while there is none each sample looks again, until
// the level is on (its manager found) and still has none: a tractor-only level is not searched
// ten times a second.
vehicle::Trailer* ActiveTrailer(Engine& engine) {
    // Weak handles: a later scene's (or engine's) objects never read as these.
    static Ref<vehicle::Trailer> kept;
    static Ref<ParkingManager> noneFor;  // the level found without a trailer
    vehicle::Trailer* t = kept.Get();
    if (t && t->Object().IsActiveInHierarchy()) return t;
    ParkingManager* manager = ParkingManager::Find();
    // The null test matters: a missing manager would equal an unset noneFor and end the search
    // before the level is on.
    if (manager && manager == noneFor.Get()) return nullptr;
    t = engine.FindObjectOfType<vehicle::Trailer>();
    kept = Ref<vehicle::Trailer>(t);
    if (!t) noneFor = Ref<ParkingManager>(manager);
    return t;
}

std::shared_ptr<const GhostTrack>& Last() {
    static std::shared_ptr<const GhostTrack> last;
    return last;
}

GhostTracks::BestSource& Source() {
    static GhostTracks::BestSource source;
    return source;
}

}  // namespace

bool CurrentGhostPose(float time, GhostPose& out) {
    if (!Engine::HasCurrent()) return false;
    Engine& engine = Engine::Current();
    SceneObject* player = engine.FindWithTag("Player");
    if (!player) return false;
    out.time = time;
    out.tractorPosition = player->GetTransform().Position();
    out.tractorRotation = player->GetTransform().Rotation();
    vehicle::Trailer* trailer = ActiveTrailer(engine);
    out.hasTrailer = trailer != nullptr;
    if (trailer) {
        out.trailerPosition = trailer->GetTransform().Position();
        out.trailerRotation = trailer->GetTransform().Rotation();
    } else {
        // Clears what a reused `out` may still hold from an earlier sample.
        out.trailerPosition = Vec3();
        out.trailerRotation = Quat::Identity();
    }
    return true;
}

void GhostTracks::SetBestSource(BestSource source) {
    Source() = std::move(source);
}

std::shared_ptr<const GhostTrack> GhostTracks::Best(int level, int type) {
    // Calling an empty std::function throws, so until a source is set the answer is null.
    return Source() ? Source()(level, type) : nullptr;
}

void GhostTracks::SetLastDrive(std::shared_ptr<const GhostTrack> track) {
    Last() = std::move(track);
}

std::shared_ptr<const GhostTrack> GhostTracks::LastDrive() {
    return Last();
}

}  // namespace furrow
