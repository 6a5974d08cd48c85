// MinimapRoute: the way to go, drawn on the map. Once started it draws a line from the vehicle
// along the route points (the children of `routePoints`, in order) to the destination, and a
// marker on the next checkpoint, the loading point and the bay while each is set and active.
// What it draws is seen by the map's camera only. Steady frames allocate nothing: the path
// reuses its buffer and each segment is one stretched quad.
#pragma once
#include <memory>
#include <vector>

#include "core/scene_object.h"
#include "core/script.h"
#include "engine/render/camera.h"

namespace furrow {
class Material;
class Mesh;
}  // namespace furrow

namespace furrow::minimap {

class MinimapCamera;

class MinimapRoute : public Script {
public:
    Ref<SceneObject> vehicle;  // unset: the object tagged "Player"
    Ref<SceneObject> routePoints;
    Ref<SceneObject> destination;
    Ref<SceneObject> checkpoint;
    Ref<SceneObject> loadingPoint;
    Ref<SceneObject> bay;
    Ref<MinimapCamera> mapCamera;  // unset: the scene's
    Color lineColor{0.16f, 0.55f, 0.98f, 1};
    Color checkpointColor{0.98f, 0.82f, 0.12f, 1};
    Color loadingColor{0.95f, 0.45f, 0.1f, 1};
    Color bayColor{0.2f, 0.85f, 0.3f, 1};

    void OnCreate() override;
    void OnAfterFrame() override;
    // Starts calculating and showing the route to the destination.
    void StartRoute();
    void StopRoute() { routing_ = false; }
    bool IsRouting() const { return routing_; }
    // The line's points this frame, vehicle first (empty when nothing is drawn).
    const std::vector<Vec3>& Path() const { return path_; }
    static void Register();

private:
    void BuildPath(Vec3 from, Vec3 to);
    void Marker(Camera& cam, const SceneObject* o, const std::shared_ptr<Material>& m, float size,
                float y);

    bool routing_ = false;
    bool saidNoVehicle_ = false;
    std::vector<Vec3> points_;
    std::vector<Vec3> path_;
    std::shared_ptr<Mesh> quad_, disc_;
    std::shared_ptr<Material> line_, checkpointMat_, loadingMat_, bayMat_;
};

}  // namespace furrow::minimap
