/*
 * Turns collider enter and exit events into arrivals and departures of whole bodies. It keeps one
 * entry per collider inside, paired with the body it counted towards on entry. Queries and events
 * prune dead entries first, so the answers rest on live colliders only.
 */
#include "missions/body_zone.h"

#include <algorithm>

#include "core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace furrow {

SceneObject& BodyZone::BodyObject(const Collider& collider) {
    RigidBody* body = collider.AttachedRigidBody();
    return body ? body->Object() : collider.Object();
}

bool BodyZone::IsTagged(const Collider& collider, const std::string& tag) {
    return BodyObject(collider).CompareTag(tag) || collider.Object().CompareTag(tag);
}

void BodyZone::Prune() const {
    std::erase_if(inside_, [](const Entry& e) {
        const Collider* c = e.collider.Get();
        const SceneObject* body = e.body.Get();
        return !c || !body || !c->IsSimulated() || !c->IsActiveAndEnabled() ||
               !body->IsActiveInHierarchy();
    });
}

// Does not prune; the callers have done so already.
bool BodyZone::Holds(const SceneObject& body) const {
    return std::any_of(inside_.begin(), inside_.end(),
                       [&](const Entry& e) { return e.body.Get() == &body; });
}

bool BodyZone::Enter(const Collider& collider) {
    Prune();
    const Ref<Collider> ref(const_cast<Collider*>(&collider));
    // A repeated enter for the same collider must not add a second entry, or a single exit would
    // leave the body inside.
    if (std::any_of(inside_.begin(), inside_.end(),
                    [&](const Entry& e) { return e.collider == ref; }))
        return false;
    SceneObject& body = BodyObject(collider);
    // Asked before the push, since afterwards the body would always be found.
    const bool first = !Holds(body);
    if (inside_.capacity() == inside_.size())
        inside_.reserve(std::max<size_t>(8, inside_.size() * 2));
    inside_.push_back({ref, Ref<SceneObject>(&body)});
    return first;
}

bool BodyZone::Exit(const Collider& collider) {
    Prune();
    const Ref<Collider> ref(const_cast<Collider*>(&collider));
    auto it = std::find_if(inside_.begin(), inside_.end(),
                           [&](const Entry& e) { return e.collider == ref; });
    if (it == inside_.end()) return false;
    // Read before the erase invalidates the iterator. Holds then sees only the remaining
    // colliders: of two hull pieces, the first exit returns false and the second true.
    SceneObject* body = it->body.Get();
    inside_.erase(it);
    return body && !Holds(*body);
}

bool BodyZone::Contains(const SceneObject& body) const {
    Prune();
    return Holds(body);
}

int BodyZone::BodyCount() const {
    Prune();
    int count = 0;
    for (size_t i = 0; i < inside_.size(); ++i) {
        const SceneObject* body = inside_[i].body.Get();
        bool seen = false;
        // Counts an entry only if no earlier one has the same body, so bodies A, A, B give 2.
        for (size_t j = 0; j < i && !seen; ++j) seen = inside_[j].body.Get() == body;
        if (!seen) ++count;
    }
    return count;
}

}  // namespace furrow
