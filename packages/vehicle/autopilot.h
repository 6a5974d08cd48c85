// Autopilot: drives the player's vehicle along a route by itself, on the real physics.
//
// The route is the children of `route` in order (empty objects placed by the level). A child
// named "Hitch" is a reversing target: the vehicle backs onto the waiting trailer until it is
// hitched. The last point is where the vehicle's origin must come to rest, facing along the
// direction from the point before it (the level's parking bay). Steering follows a look-ahead
// point on the path; speed slows with the distance left so the vehicle stops on the point.
// Input goes through the input manager's scripted input, exactly as a player's would.
#pragma once
#include <vector>

#include "core/math.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow::vehicle {

class Vehicle;

class Autopilot : public Script {
public:
    Ref<SceneObject> route;
    float cruiseSpeed = 22;       // km/h on the open road
    float hitchSpeed = 3;         // km/h while backing onto the trailer
    float lookAhead = 7;          // metres ahead of the vehicle on the path
    float stopTolerance = 0.15f;  // metres from the last point counts as arrived

    void OnEnable() override;
    void OnDisable() override;
    void OnPhysicsStep() override;

    bool HasArrived() const { return arrived_; }
    int CurrentPoint() const { return next_; }
    static void Register();
    // Switches the autopilot of the active level on or off (the first active object named
    // "Route" is its route). Returns false when there is no route to follow.
    static bool SetForActiveLevel(bool on);

private:
    Vehicle* Driven() const;
    void Drive(float throttle, float steer, float brake, float handbrake);
    std::vector<Vec3> points_;
    int hitchIndex_ = -1;
    int next_ = 0;
    bool arrived_ = false;
    float settle_ = 0;
};

}  // namespace furrow::vehicle
