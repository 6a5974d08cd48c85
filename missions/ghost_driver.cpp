/*
 * Draws a recorded drive beside the player by building render-only copies of the vehicles and
 * placing them from the track after each frame. OnAfterFrame first waits for the level's manager,
 * then fetches the track once, makes the copies as the vehicles appear and moves them to the pose
 * for the current time. BuildDrawnCopy, which DriveWatch also uses at full opacity, flattens the
 * source's hierarchy through CopyParts. While hidden_ is set, copies are neither made nor moved.
 */
#include "missions/ghost_driver.h"

#include <map>

#include "core/engine.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/time.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "missions/ghost_track.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/trailer.h"

namespace furrow {
namespace {

constexpr int kIgnoreRaycastLayer = 2;

// Walks the hierarchy below `t` but hangs each part directly on `copy`, with its place worked out
// against `root`. An inactive object ends its branch, children included. `made` shares the
// see-through materials within one copy, and `parts` tells the caller whether anything is drawn.
void CopyParts(const Transform& root, const Transform& t, SceneObject& copy, float alpha,
               Color tint, std::map<const Material*, std::shared_ptr<Material>>& made, int& parts) {
    const SceneObject& o = t.Object();
    if (!o.IsActiveInHierarchy()) return;
    for (MeshRenderer* r : o.GetComponents<MeshRenderer>()) {
        if (!r->IsEnabled() || !r->GetMesh()) continue;
        Engine& engine = Engine::Current();
        SceneObject* part = engine.CreateObject(o.Name(), &copy.GetTransform());
        part->SetLayer(kIgnoreRaycastLayer);
        Transform& pt = part->GetTransform();
        pt.SetLocalPosition(root.InverseTransformPoint(t.Position()));
        pt.SetLocalRotation(root.Rotation().Inverse() * t.Rotation());
        const Vec3 rootScale = root.LossyScale(), scale = t.LossyScale();
        // A part at world scale 3 under a root at 1.5 gets 2, since the parked root's scale is not
        // given to the copy's root. A root scale of 0 keeps the part's value instead of dividing.
        auto ratio = [](float a, float b) { return b != 0 ? a / b : a; };
        pt.SetLocalScale({ratio(scale.x, rootScale.x), ratio(scale.y, rootScale.y),
                          ratio(scale.z, rootScale.z)});
        part->AddComponent<MeshFilter>()->sharedMesh = r->GetMesh();
        MeshRenderer* drawn = part->AddComponent<MeshRenderer>();
        if (alpha >= 1) {
            drawn->materials = r->materials;
            drawn->castShadows = r->castShadows;
            drawn->SetPropertyBlock(r->PropertyBlock());
        } else {
            const Material* from = r->GetMaterial(0);
            std::shared_ptr<Material>& m = made[from];
            if (!m) {
                Color c = from ? from->color : Color::White();
                if (r->PropertyBlock().hasColor) c = r->PropertyBlock().color;
                // A channel of 1.0 with a tint of 0.7 becomes 0.85. Alpha is set afterwards, since
                // the blend mixes it too.
                c = Lerp(c, tint, 0.5f);
                c.a = alpha;
                m = std::make_shared<Material>("Transparent", c);
            }
            drawn->SetMaterial(m);
            drawn->castShadows = false;
        }
        ++parts;
    }
    for (const Transform* child : t.Children())
        CopyParts(root, *child, copy, alpha, tint, made, parts);
}

void Place(SceneObject* copy, Vec3 position, Quat rotation) {
    if (copy) copy->GetTransform().SetPositionAndRotation(position, rotation);
}

}  // namespace

SceneObject* BuildDrawnCopy(const Transform& source, const std::string& name, float alpha,
                            Color tint) {
    Engine& engine = Engine::Current();
    SceneObject* copy = engine.CreateObject(name);
    copy->SetLayer(kIgnoreRaycastLayer);
    std::map<const Material*, std::shared_ptr<Material>> made;
    int parts = 0;
    CopyParts(source, source, *copy, alpha, tint, made, parts);
    if (parts == 0) {
        engine.DestroyNow(copy);
        return nullptr;
    }
    // The parts were set in local terms, so moving the root now carries them all into place.
    Place(copy, source.Position(), source.Rotation());
    return copy;
}

SceneObject* PlayerTractorObject() {
    return Engine::Current().FindWithTag("Player");
}

SceneObject* PlayerTrailerObject() {
    auto* t = Engine::Current().FindObjectOfType<vehicle::Trailer>();
    return t ? &t->Object() : nullptr;
}

void GhostDriver::OnAfterFrame() {
    if (!resolved_) {
        ParkingManager* manager = ParkingManager::Find();
        if (!manager) return;
        // Set before the checks below, so the stored choice and the track are read once, and a
        // level without a track is not looked up again each frame.
        resolved_ = true;
        if (!IsGhostOn(Store())) return;
        const int type = Store().GetInt(keys::kLevelType) == 1 ? 1 : 0;
        track_ = GhostTracks::Best(manager->LevelId(), type);
    }
    if (!track_ || hidden_) return;
    GhostPose pose;
    // The track holds simulated poses; the player's tractor is drawn blended one fixed step
    // behind the frame's time, and so is its ghost.
    if (!track_->PoseAt(Time::SinceLevelLoad() - Time::FixedDelta(), pose)) return;
    // Made again when the level swaps the tractor it spawned first for the chosen one.
    SceneObject* player = PlayerTractorObject();
    if (player && player != source_.Get()) {
        if (SceneObject* old = tractor_.Get()) Engine::Current().DestroyNow(old);
        tractor_ =
            Ref<SceneObject>(BuildDrawnCopy(player->GetTransform(), "GhostTractor", alpha, tint));
        // Remembered even if the tractor drew nothing and no copy came back, so the build is not
        // repeated each frame for the same tractor.
        source_ = Ref<SceneObject>(player);
    }
    if (!trailer_ && pose.hasTrailer) {
        if (SceneObject* trailer = PlayerTrailerObject())
            trailer_ = Ref<SceneObject>(
                BuildDrawnCopy(trailer->GetTransform(), "GhostTrailer", alpha, tint));
    }
    Place(tractor_.Get(), pose.tractorPosition, pose.tractorRotation);
    if (SceneObject* t = trailer_.Get()) {
        t->SetActive(pose.hasTrailer);
        Place(t, pose.trailerPosition, pose.trailerRotation);
    }
}

// Showing switches both copies on; the next OnAfterFrame sets the trailer's state again from its
// pose.
void GhostDriver::SetHidden(bool hidden) {
    hidden_ = hidden;
    if (SceneObject* t = tractor_.Get()) t->SetActive(!hidden);
    if (SceneObject* t = trailer_.Get()) t->SetActive(!hidden);
}

GhostDriver* GhostDriver::Find() {
    return Engine::Current().FindObjectOfType<GhostDriver>();
}

void GhostDriver::Register() {
    RegisterType<GhostDriver>("GhostDriver")
        .Field("alpha", &GhostDriver::alpha)
        .Field("tint", &GhostDriver::tint);
}

}  // namespace furrow
