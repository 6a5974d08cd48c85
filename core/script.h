// Script: a component the frame calls (see the frame order in core/engine.h).
//
// Lifecycle: OnCreate once, when its object is first active in the hierarchy (even if the script
// itself is disabled); OnEnable / OnDisable whenever the effective enabled state changes; OnStart
// once, before the first OnFrame (and before any physics step reaches it); OnFrame, OnAfterFrame,
// OnPhysicsStep every frame / physics step while active and enabled; trigger and collision events
// reach scripts on an active object even when the script is disabled; OnWillRender before a camera
// draws its object; OnDestroy when it or its object is destroyed (only if OnCreate ran).
#pragma once
#include <cstdint>

#include "core/component.h"
#include "core/routine.h"

namespace furrow {

class Collider;
struct Collision;
class Camera;

class Script : public Component {
public:
    ~Script() override;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionBegin(const Collision& collision) {}
    virtual void OnWillRender(Camera& camera) {}
    virtual void OnDestroy() {}

    // Runs the routine now up to its first wait; it belongs to this script and its object.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Components that never use OnStart, OnFrame, OnAfterFrame or OnPhysicsStep (colliders,
    // renderers, lights...) answer false, and the frame's passes never visit them; every other
    // hook still reaches them.
    virtual bool UsesFrameHooks() const { return true; }

    bool HasStarted() const { return started_; }
    bool HasCreated() const { return created_; }

protected:
    Script() = default;

private:
    friend class Engine;
    void OnEnabledFlagChanged() override;
    bool created_ = false;
    bool started_ = false;
    bool enabledDelivered_ = false;  // OnEnable delivered without a matching OnDisable
    uint64_t serial_ = 0;            // creation order
};

}  // namespace furrow
