// Autopilot: drives the player's vehicle along a route by itself, on the real physics.
//
// The route is the vehicle's position when the drive starts followed by the children of `route`
// in order (empty objects placed by the level). A child's RouteStop says what happens there:
// passed through (the default, and every point without one), a stop at rest until an object
// shows or goes (`Wait`), or backing onto the waiting trailer until it is hitched (`Hitch`, also
// a child named "Hitch"), or reached driving backwards (`Reverse`). The last point is where the
// vehicle's origin comes to rest, facing along the direction from the point before it (against
// it when reversed into: the level's parking bay); a `Wait` stop is reached the same way. Steering
// follows a look-ahead point on the path; speed slows with the distance left to the next stop.
// A point's `onPass` calls are made as the drive leaves it. Input goes through the input
// manager's scripted input, as a player's would.
#pragma once
#include <vector>

#include "core/math.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "packages/vehicle/route_stop.h"

namespace furrow::vehicle {

class Vehicle;

class Autopilot : public Script {
public:
    Ref<SceneObject> route;
    float cruiseSpeed = 22;       // km/h on the open road
    float hitchSpeed = 3;         // km/h while backing onto the trailer
    float reverseSpeed = 5;       // km/h while reversing to a Reverse point
    float lookAhead = 7;          // metres ahead of the vehicle on the path
    float stopTolerance = 0.15f;  // metres from a stop counts as arrived

    void OnEnable() override;
    void OnDisable() override;
    void OnPhysicsStep() override;

    bool HasArrived() const { return arrived_; }
    // Index of the point driven to (0 is where the drive started).
    int CurrentPoint() const { return next_; }
    bool IsWaiting() const { return waiting_; }
    // Registers the autopilot and its route stops.
    static void Register();
    // Switches the autopilot of the active level on or off (the first active object named
    // "Route" is its route). Returns false when there is no route to follow.
    static bool SetForActiveLevel(bool on);

private:
    struct Point {
        Vec3 position;
        RouteStopKind kind = RouteStopKind::Pass;
        Ref<SceneObject> waitFor;
        RouteWaitUntil until = RouteWaitUntil::Active;
        float maxWait = 0;
        std::string name;
        Ref<RouteStop> stop;
    };
    Vehicle* Driven() const;
    void Drive(float throttle, float steer, float brake, float handbrake);
    void Hitch(Vec3 pos, float speed);
    void Wait(Vec3 pos, float speed);
    void Reverse(Vec3 pos, Vec3 forward, float speed);
    void ComeToRest(float speed);  // at the end of a leg: on to the next, or arrived
    int LegEnd(int from) const;    // the first stop at or after `from`
    // Moves on to point `to`, making the calls of every point left behind.
    void MoveTo(int to);
    std::vector<Point> points_;
    std::vector<Vec3> path_;  // the points' positions, for the look-ahead
    int next_ = 0;
    int legEnd_ = 0;
    bool started_ = false;
    bool arrived_ = false;
    bool waiting_ = false;
    float settle_ = 0;
    float waited_ = 0;
};

}  // namespace furrow::vehicle
