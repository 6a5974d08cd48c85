// Collision records handed to OnCollisionBegin.
//
// A record describes the OTHER side from the receiver's view. Pointers are valid only for the
// duration of the callback; keep Ref<> handles to hold on to anything.
#pragma once
#include <vector>

#include "core/math.h"

namespace furrow {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vec3 point;             // world position of the contact
    Vec3 normal;            // unit, pointing from the other collider towards the receiver
    float separation = 0;   // metres; negative while penetrating
};

struct Collision {
    Collider* collider = nullptr;    // the other collider
    RigidBody* rigidbody = nullptr;  // its body, nullptr for a static collider
    SceneObject* object = nullptr;   // the body's object, or the collider's when static
    // Velocity of the other side relative to the receiver at the contact, taken just before the
    // step in which the contact began (so it is the impact velocity, not the rebound).
    Vec3 relativeVelocity;
    std::vector<ContactPoint> contacts;
};

}  // namespace furrow
