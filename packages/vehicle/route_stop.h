// RouteStop: what the autopilot does at one point of a level's route (a child of the route
// object). Without one a point is passed through. `Wait` brings the vehicle to rest on the point,
// facing along the path into it, and holds it braked until `waitFor` is active (or gone); `Hitch`
// backs the vehicle straight onto the waiting trailer until it is hitched; `Reverse` is reached
// driving backwards from the point before it, where the vehicle first comes to rest (a bay parked
// in reverse; a run of Reverse points is one reversing drive). Detours round a hazard are plain
// points placed beside it. `onPass` is called as the vehicle passes or leaves the point (a tool
// switched on along a stretch of the route and off again at its end, as a driver would).
#pragma once
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow::vehicle {

enum class RouteStopKind { Pass, Wait, Hitch, Reverse };
FURROW_ENUM(RouteStopKind, "Pass", "Wait", "Hitch", "Reverse")
enum class RouteWaitUntil { Active, Gone };
FURROW_ENUM(RouteWaitUntil, "Active", "Gone")

class RouteStop : public Script {
public:
    RouteStopKind kind = RouteStopKind::Pass;
    Ref<SceneObject> waitFor;  // unset: the stop only brings the vehicle to rest
    RouteWaitUntil until = RouteWaitUntil::Active;
    float maxWait = 60;  // seconds of game time; then the autopilot goes on and says so
    UIBindings onPass;

    // Active: `waitFor` is active in the hierarchy. Gone: destroyed or switched off.
    static bool IsSatisfied(const Ref<SceneObject>& waitFor, RouteWaitUntil until);
    static void Register();
};

}  // namespace furrow::vehicle
