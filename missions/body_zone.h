// BodyZone: which bodies are inside one trigger zone. A vehicle reaches a zone with several
// colliders (hull pieces on untagged children, wheel guards, marker boxes), and each collider
// pair is its own trigger event; a zone script wants one enter when the body arrives and one
// exit when the last of its colliders has gone. Colliders count towards the object they move
// with (their body's object, or their own when static); destroyed, disabled or switched-off
// colliders and bodies drop out silently, as their pairs end without an exit event.
#pragma once
#include <string>
#include <vector>

#include "core/handle.h"

namespace furrow {

class Collider;
class SceneObject;

class BodyZone {
public:
    // The object `collider` moves with: its body's object, or its own when static.
    static SceneObject& BodyObject(const Collider& collider);
    // Whether `collider`'s body object, or the collider's own object, carries `tag`; the tags
    // "Player" and "Trailer" sit on the body while its colliders are on untagged children.
    static bool IsTagged(const Collider& collider, const std::string& tag);

    // A collider entered: true when it is the first of its body inside (the body arrived).
    bool Enter(const Collider& collider);
    // A collider left: true when it was the last of its body inside (the body has left).
    // A collider that never entered changes nothing.
    bool Exit(const Collider& collider);
    bool Contains(const SceneObject& body) const;
    // The bodies inside now.
    int BodyCount() const;
    void Clear() { inside_.clear(); }

private:
    struct Entry {
        Ref<Collider> collider;
        Ref<SceneObject> body;
    };
    // Drops the colliders that left the world without an exit.
    void Prune() const;
    bool Holds(const SceneObject& body) const;
    mutable std::vector<Entry> inside_;
};

}  // namespace furrow
