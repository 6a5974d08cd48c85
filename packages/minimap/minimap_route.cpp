/*
 * Rebuilds the route every frame while routing is on and queues it as flat shapes for the map's
 * camera. OnAfterFrame finds the camera and the vehicle, reads the route points, lets BuildPath
 * pick the useful stretch of them, then draws one quad per segment and a disc per marker.
 * Everything is worked out on the ground plane; heights are set only for drawing, measured down
 * from the camera.
 */
#include "packages/minimap/minimap_route.h"

#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/transform.h"
#include "packages/minimap/minimap_camera.h"
#include "packages/minimap/minimap_shapes.h"

namespace furrow::minimap {

namespace {

// Returns 0 for an empty list too, so the caller checks for points first. On a tie the lower index
// wins.
size_t Nearest(const std::vector<Vec3>& points, Vec3 to) {
    size_t best = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (Distance(points[i], to) < Distance(points[best], to)) best = i;
    return best;
}

Vec3 Flat(Vec3 v) {
    return {v.x, 0, v.z};
}

}  // namespace

void MinimapRoute::OnCreate() {
    quad_ = UnitQuad();
    disc_ = UnitDisc();
    line_ = FlatMaterial(lineColor);
    checkpointMat_ = FlatMaterial(checkpointColor);
    loadingMat_ = FlatMaterial(loadingColor);
    bayMat_ = FlatMaterial(bayColor);
}

void MinimapRoute::StartRoute() {
    routing_ = true;
    saidNoVehicle_ = false;
}

// From the vehicle to the route point nearest it, along the points to the one nearest the
// destination, then straight there. A first or last point that would be a detour (one already
// passed, one beyond the destination) is left out.
void MinimapRoute::BuildPath(Vec3 from, Vec3 to) {
    path_.clear();
    path_.push_back(from);
    if (!points_.empty()) {
        size_t i = Nearest(points_, from), j = Nearest(points_, to);
        const int step = j >= i ? 1 : -1;
        // Skips a first point that lies behind. With points at z 0, 10 and 20, a vehicle at 4 is
        // nearest to 0, but 10 is 6 away from it and 10 away from that point, so the path starts
        // at 10. The check i != j also keeps i + step inside the list.
        if (i != j && Distance(from, points_[i + step]) < Distance(points_[i], points_[i + step]))
            i += step;
        // Tested after the push so that point j is included. Going backwards, the unsigned k
        // relies on wrap-around to subtract one, and the break comes before it could pass below 0.
        for (size_t k = i;; k += step) {
            path_.push_back(points_[k]);
            if (k == j) break;
        }
        // The path holds the vehicle and at least one point here, so size - 2 is valid. In the
        // example above, a destination at z 18 is 8 from point 10 while point 20 is 10 from it, so
        // 20 is dropped and the path runs 4, 10, 18.
        const Vec3 before = path_[path_.size() - 2];
        if (Distance(before, to) < Distance(before, path_.back())) path_.pop_back();
    }
    path_.push_back(to);
}

void MinimapRoute::Marker(Camera& cam, const SceneObject* o, const std::shared_ptr<Material>& m,
                          float size, float y) {
    if (!o || !o->IsActiveInHierarchy()) return;
    Vec3 at = Flat(o->GetTransform().Position());
    at.y = y;
    DrawFor(cam, disc_, FlatMatrix(at, 0, size, size), m);
}

void MinimapRoute::OnAfterFrame() {
    // Cleared before the early returns, so Path() never shows an old route after routing stops or
    // the camera or vehicle is lost.
    path_.clear();
    if (!routing_) return;
    MinimapCamera* map = mapCamera.Get();
    if (!map) {
        map = Engine::Current().FindObjectOfType<MinimapCamera>();
        mapCamera = Ref<MinimapCamera>(map);
    }
    Camera* cam = map ? map->MapCamera() : nullptr;
    if (!cam) return;
    SceneObject* v = vehicle.Get();
    if (!v || !v->IsActiveInHierarchy()) v = map->Followed();
    if (!v) {
        if (!saidNoVehicle_) Log::Warning("The minimap route has no player to start from.");
        saidNoVehicle_ = true;
        return;
    }
    saidNoVehicle_ = false;
    // Overlays sit just under the camera, above every roof and tree top.
    const float top = cam->GetTransform().Position().y;
    const float size = cam->orthographicSize;
    if (SceneObject* d = destination.Get()) {
        // Read afresh each frame, so route points that move, appear or vanish change the line at
        // once.
        points_.clear();
        if (SceneObject* r = routePoints.Get()) {
            const auto& children = r->GetTransform().Children();
            // Room for the longest path this route can make, so it never grows on the way.
            if (path_.capacity() < children.size() + 2) {
                points_.reserve(children.size());
                path_.reserve(children.size() + 2);
            }
            for (Transform* p : children) points_.push_back(Flat(p->Position()));
        }
        BuildPath(Flat(v->GetTransform().Position()), Flat(d->GetTransform().Position()));
        const float width = size * 0.05f;
        for (size_t k = 0; k + 1 < path_.size(); ++k) {
            const Vec3 a = path_[k], b = path_[k + 1];
            const float length = Distance(a, b);
            // Points that coincide give no direction to turn the quad to.
            if (length < 1e-3f) continue;
            const float heading = std::atan2(b.x - a.x, b.z - a.z) / kDeg2Rad;
            Vec3 mid = (a + b) * 0.5f;
            mid.y = top - 8;
            // One width longer than the segment, half at each end, so neighbouring quads overlap
            // and leave less of a gap at corners. At an orthographic size of 45 the line is 2.25 m
            // wide.
            DrawFor(*cam, quad_, FlatMatrix(mid, heading, width, length + width), line_);
        }
    }
    Marker(*cam, bay.Get(), bayMat_, size * 0.1f, top - 6);
    Marker(*cam, loadingPoint.Get(), loadingMat_, size * 0.1f, top - 6);
    // One metre nearer the camera than the other markers, so the checkpoint lies over them where
    // they overlap; the line is lower still.
    Marker(*cam, checkpoint.Get(), checkpointMat_, size * 0.1f, top - 5);
}

void MinimapRoute::Register() {
    RegisterType<MinimapRoute>("MinimapRoute")
        .Field("vehicle", &MinimapRoute::vehicle)
        .Field("routePoints", &MinimapRoute::routePoints)
        .Field("destination", &MinimapRoute::destination)
        .Field("checkpoint", &MinimapRoute::checkpoint)
        .Field("loadingPoint", &MinimapRoute::loadingPoint)
        .Field("bay", &MinimapRoute::bay)
        .Field("mapCamera", &MinimapRoute::mapCamera)
        .Field("lineColor", &MinimapRoute::lineColor)
        .Field("checkpointColor", &MinimapRoute::checkpointColor)
        .Field("loadingColor", &MinimapRoute::loadingColor)
        .Field("bayColor", &MinimapRoute::bayColor)
        .Op("StartRoute", &MinimapRoute::StartRoute)
        .Op("StopRoute", &MinimapRoute::StopRoute);
}

}  // namespace furrow::minimap
