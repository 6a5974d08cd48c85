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
#include "core/script_hook.h"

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

    // Whether its type overrides the hook, or any of a mask of hooks (found at registration,
    // core/script_hook.h); the frame's passes and OnWillRender reach a script only for those.
    bool UsesHook(uint32_t hooks) const { return (hooks_ & hooks) != 0; }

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
    uint32_t hooks_ = kAllScriptHooks;
};

}  // namespace furrow
