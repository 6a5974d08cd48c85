// Collision records handed to OnCollisionBegin.
//
// A record describes the OTHER side from the receiver's view. It is safe to keep: its handles
// read as null once their target is destroyed (by a later callback of the same pass, too).
#pragma once
#include <vector>

#include "core/handle.h"
#include "core/math.h"

namespace furrow {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vec3 point;            // world position of the contact
    Vec3 normal;           // unit, pointing from the other collider towards the receiver
    float separation = 0;  // metres; negative while penetrating
};

struct Collision {
    Ref<Collider> collider;    // the other collider
    Ref<RigidBody> rigidbody;  // its body, none for a static collider
    Ref<SceneObject> object;   // the body's object, or the collider's when static
    // Velocity of the other side relative to the receiver at the contact, taken just before the
    // step in which the contact began (so it is the impact velocity, not the rebound).
    Vec3 relativeVelocity;
    std::vector<ContactPoint> contacts;
};

}  // namespace furrow
