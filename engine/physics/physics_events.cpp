// Pair diff and event dispatch: this step's contact and overlap pairs against the last step's
// make enter / exit / begin records, then go out to the scripts.
#include <algorithm>

#include "core/engine_internal.h"
#include "core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace furrow::physics_detail {
namespace {
// A manifold point this close (or penetrating) starts a contact or an overlap; the pair then
// lasts while Bullet keeps any point for it (up to its breaking distance), so resting contacts
// that jitter around zero do not begin again and again.
constexpr float kTouchDistance = 0.001f;
}  // namespace

// Maps one side of a contact point to its collider record. An object tagged as a collider names it
// directly and ignores childIndex; a body needs the index to pick the compound child, which relies
// on children having the compound's order. With an index out of range, a body with one child still
// resolves, and one with several gives nullptr because the choice would be a guess.
ColliderRec* WorldImpl::ResolveCollider(const btCollisionObject* co, int childIndex) const {
    if (co->getUserIndex() == kUserCollider) return static_cast<ColliderRec*>(co->getUserPointer());
    if (co->getUserIndex() != kUserBody) return nullptr;
    auto* b = static_cast<BodyRec*>(co->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
        return b->children[childIndex];
    return b->children.size() == 1 ? b->children[0] : nullptr;
}

// Works in three passes: gather the contact points as entries, group them by collider pair and
// compare with lastPairs to make begin and enter events, then walk lastPairs for overlaps that
// ended. It reads Bullet's manifolds by index throughout, so they must not change while it runs.
void WorldImpl::CollectPairs() {
    entries.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            // Resolved for each point, not once per manifold, because two compound bodies can
            // share a manifold whose points belong to different child colliders.
            ColliderRec* c0 = ResolveCollider(m->getBody0(), pt.m_index0);
            ColliderRec* c1 = ResolveCollider(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->body && c0->body == c1->body) continue;
            if (c0->trigger || c1->trigger) {
                if (!c0->body && !c1->body) continue;
            } else {
                bool dyn0 = c0->body && !c0->body->kinematic,
                     dyn1 = c1->body && !c1->body->kinematic;
                // Solid contact needs a dynamic body on at least one side; kinematic against
                // static or kinematic is dropped, though a trigger pair would accept it.
                if (!dyn0 && !dyn1) continue;
            }
            uint64_t id0 = c0->collider.RawId(), id1 = c1->collider.RawId();
            // Order by id so a pair has the same key whichever way round Bullet reports it: ids
            // (9, 4) and (4, 9) both become 4, 9, and swapped remembers that the normal has to be
            // flipped.
            bool swapped = id1 < id0;
            PairEntry e{swapped ? id1 : id0,
                        swapped ? id0 : id1,
                        swapped ? c1 : c0,
                        swapped ? c0 : c1,
                        i,
                        p,
                        swapped,
                        pt.getDistance() <= kTouchDistance};
            entries.push_back(e);
        }
    }
    // Sorting brings a pair's points together even when they come from several manifolds, and it
    // leaves nextPairs in key order, which the binary search and the merge walk depend on.
    std::sort(entries.begin(), entries.end(), [](const PairEntry& a, const PairEntry& b) {
        return a.key0 != b.key0 ? a.key0 < b.key0 : a.key1 < b.key1;
    });
    nextPairs.clear();
    events.clear();
    // Velocity of a point on a turning body, from the values saved before the step: preLin (0, 0,
    // 5), preAng (0, 2, 0) and an offset of (0, 0, 1) from the centre give (2, 0, 5). A static
    // collider gives zero.
    auto pointVelocity = [](const ColliderRec* c, const btVector3& p) {
        if (!c->body) return Vec3();
        const BodyRec& b = *c->body;
        return FromBt(b.preLin + b.preAng.cross(p - b.preCom));
    };
    for (size_t i = 0; i < entries.size();) {
        size_t end = i;
        bool touching = false;
        while (end < entries.size() && entries[end].key0 == entries[i].key0 &&
               entries[end].key1 == entries[i].key1) {
            touching |= entries[end].touching;
            ++end;
        }
        const PairEntry& e = entries[i];
        PairKey key{e.key0, e.key1, e.c0->trigger || e.c1->trigger};
        auto it = std::lower_bound(lastPairs.begin(), lastPairs.end(), key,
                                   [](const LivePair& a, const PairKey& k) { return a.key < k; });
        bool wasLive = it != lastPairs.end() && it->key == key;
        // A new pair whose nearest point is 0.004 away waits, one at 0.0005 begins, and a pair
        // already live stays live at either distance.
        if (wasLive || touching) {
            LivePair lp{key, e.c0->collider, e.c1->collider, {}, {}};
            if (e.c0->body) lp.bodyA = e.c0->body->body;
            if (e.c1->body) lp.bodyB = e.c1->body->body;
            nextPairs.push_back(lp);
            if (!wasLive) {
                PhysicsEvent ev;
                ev.kind = key.trigger ? PhysicsEvent::TriggerEnter : PhysicsEvent::CollisionBegin;
                ev.a = lp.a;
                ev.b = lp.b;
                ev.bodyA = lp.bodyA;
                ev.bodyB = lp.bodyB;
                if (!key.trigger) {
                    btVector3 first(0, 0, 0);
                    bool haveFirst = false;
                    for (size_t k = i; k < end; ++k) {
                        const PairEntry& pe = entries[k];
                        const btManifoldPoint& pt =
                            dispatcher.getManifoldByIndexInternal(pe.manifold)
                                ->getContactPoint(pe.point);
                        btVector3 mid =
                            (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
                        // Bullet's normal points from body1 to body0; ours from b to a.
                        btVector3 nrm = pe.swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
                        // The record takes the pair's whole set of points, so some may have a
                        // positive separation above the touch distance.
                        ev.contacts.push_back({FromBt(mid), FromBt(nrm), pt.getDistance()});
                        if (!haveFirst) {
                            first = mid;
                            haveFirst = true;
                        }
                    }
                    ev.velA = pointVelocity(e.c0, first);
                    ev.velB = pointVelocity(e.c1, first);
                }
                events.push_back(std::move(ev));
            }
        }
        i = end;
    }
    // Ended overlaps; pairs whose collider left the world end silently.
    size_t j = 0;
    // Both lists are sorted, so j only moves forward: with last pairs 1-2, 1-3, 2-5 and next pairs
    // 1-2, 2-5, the pair 1-3 is found to have ended.
    for (const LivePair& old : lastPairs) {
        while (j < nextPairs.size() && nextPairs[j].key < old.key) ++j;
        if (j < nextPairs.size() && nextPairs[j].key == old.key) continue;
        // Solid pairs have no end event; they just drop out of the list.
        if (!old.key.trigger) continue;
        Collider* a = old.a.Get();
        Collider* b = old.b.Get();
        if (!a || !b || !a->IsSimulated() || !b->IsSimulated()) continue;
        PhysicsEvent ev;
        ev.kind = PhysicsEvent::TriggerExit;
        ev.a = old.a;
        ev.b = old.b;
        ev.bodyA = old.bodyA;
        ev.bodyB = old.bodyB;
        events.push_back(std::move(ev));
    }
    std::swap(lastPairs, nextPairs);
}

// Sends the events in list order, side a before side b. A callback may destroy or disable objects,
// so the lambdas look their handles up again after a callback instead of keeping pointers across
// it. The events list must not be refilled until the loop is done, since ev refers into it.
void WorldImpl::Dispatch() {
    if (!Engine::HasCurrent() || events.empty()) return;
    EngineInternal engine = EngineInternal::Current();
    // Both colliders must still be in the world for an event to go out: one that was destroyed or
    // switched off by an earlier callback of this pass takes its remaining events with it.
    auto live = [](const Ref<Collider>& r) {
        Collider* c = r.Get();
        return c && c->IsSimulated() ? c : nullptr;
    };
    auto sendTrigger = [&](bool enter, const Ref<Collider>& self, const Ref<RigidBody>& selfBody,
                           const Ref<Collider>& other) {
        Collider* s = live(self);
        Collider* o = live(other);
        if (!s || !o) return;
        SceneObject* objectRef = &s->Object();
        Ref<SceneObject> selfObject(objectRef);
        if (enter)
            engine.DispatchTriggerEnter(*objectRef, *o);
        else
            engine.DispatchTriggerExit(*objectRef, *o);
        RigidBody* body = selfBody.Get();
        s = live(self);
        o = live(other);
        if (!s || !o || !body) return;
        SceneObject* bodyObject = &body->Object();
        // A collider on the body's own object has already been told; the second call is for a body
        // further up the parent chain.
        if (bodyObject == selfObject.Get()) return;
        if (enter)
            engine.DispatchTriggerEnter(*bodyObject, *o);
        else
            engine.DispatchTriggerExit(*bodyObject, *o);
    };
    auto sendCollision = [&](const PhysicsEvent& ev, bool sideA) {
        const Ref<Collider>& self = sideA ? ev.a : ev.b;
        const Ref<Collider>& other = sideA ? ev.b : ev.a;
        const Ref<RigidBody>& selfBody = sideA ? ev.bodyA : ev.bodyB;
        const Ref<RigidBody>& otherBody = sideA ? ev.bodyB : ev.bodyA;
        Collision col;
        col.contacts = ev.contacts;
        if (!sideA) {
            // Stored normals point from b to a, which suits a as receiver; b needs the opposite.
            for (auto& c : col.contacts) c.normal = -c.normal;
        }
        // Other side minus receiver: if a moves at (0, 0, 5) into a static b, a is given (0, 0,
        // -5) and b (0, 0, 5).
        col.relativeVelocity = sideA ? ev.velB - ev.velA : ev.velA - ev.velB;
        auto fill = [&]() -> Collider* {
            Collider* s = live(self);
            Collider* o = live(other);
            if (!s || !o) return nullptr;
            RigidBody* rb = otherBody.Get();
            col.collider = o;
            col.rigidbody = rb;
            col.object = rb ? &rb->Object() : &o->Object();
            return s;
        };
        Collider* s = fill();
        if (!s) return;
        SceneObject* selfObject = &s->Object();
        engine.DispatchCollisionBegin(*selfObject, col);
        RigidBody* body = selfBody.Get();
        // Fill the record again before its second use, because the first callback may have
        // destroyed the other body; object then falls back to the other collider's own.
        s = fill();
        if (!s || !body || &body->Object() == &s->Object()) return;
        engine.DispatchCollisionBegin(body->Object(), col);
    };
    for (size_t i = 0; i < events.size(); ++i) {
        const PhysicsEvent& ev = events[i];
        switch (ev.kind) {
            case PhysicsEvent::TriggerEnter:
            case PhysicsEvent::TriggerExit: {
                bool enter = ev.kind == PhysicsEvent::TriggerEnter;
                sendTrigger(enter, ev.a, ev.bodyA, ev.b);
                sendTrigger(enter, ev.b, ev.bodyB, ev.a);
                break;
            }
            case PhysicsEvent::CollisionBegin:
                sendCollision(ev, true);
                sendCollision(ev, false);
                break;
        }
    }
    events.clear();
}

}  // namespace furrow::physics_detail
