/*
 * Tests whether a stop's wait condition holds right now, without keeping time, and registers the
 * stop's fields by name.
 */
#include "packages/vehicle/route_stop.h"

namespace furrow::vehicle {

bool RouteStop::IsSatisfied(const Ref<SceneObject>& waitFor, RouteWaitUntil until) {
    if (waitFor.RawId() == 0) return true;  // nothing to wait for
    // A set handle whose object is destroyed gives null here: that ends a Gone wait but leaves an
    // Active one unmet.
    const SceneObject* o = waitFor.Get();
    bool active = o && o->IsActiveInHierarchy();
    return until == RouteWaitUntil::Active ? active : !active;
}

void RouteStop::Register() {
    RegisterType<RouteStop>("RouteStop")
        .Field("kind", &RouteStop::kind)
        .Field("waitFor", &RouteStop::waitFor)
        .Field("until", &RouteStop::until)
        .Field("maxWait", &RouteStop::maxWait)
        .Field("onPass", &RouteStop::onPass);
}

}  // namespace furrow::vehicle
