// The Engine's plumbing, for core and the backends only; game code includes core/engine.h.
//
//   EngineInternal::Current().RefreshLifecycle(object);
//
// SceneObject, Transform and Script report structural changes here (a component added, an
// object or a script switched on or off); the physics world hands over its trigger and collision
// events after each step, the renderer its will-render calls; the Time facade writes the clock.
#pragma once
#include "core/engine.h"

namespace furrow {

class EngineInternal {
public:
    explicit EngineInternal(Engine& engine) : engine_(engine) {}
    static EngineInternal Current() { return EngineInternal(Engine::Current()); }

    // ---- lifecycle (a script added, an object or a script switched on or off)
    void OnComponentAdded(Component& component) { engine_.OnComponentAdded(component); }
    void RefreshLifecycle(SceneObject& root) { engine_.RefreshLifecycle(root); }
    void RefreshScript(Script& script) { engine_.RefreshScript(script); }

    // ---- events (the physics world after a step; the renderer just before a camera draws
    // `object`, reaching its enabled scripts that use OnWillRender)
    void DispatchTriggerEnter(SceneObject& receiver, Collider& other) {
        engine_.DispatchTriggerEnter(receiver, other);
    }
    void DispatchTriggerExit(SceneObject& receiver, Collider& other) {
        engine_.DispatchTriggerExit(receiver, other);
    }
    void DispatchCollisionBegin(SceneObject& receiver, const Collision& collision) {
        engine_.DispatchCollisionBegin(receiver, collision);
    }
    void DispatchWillRender(SceneObject& object, Camera& camera) {
        engine_.DispatchWillRender(object, camera);
    }

    // ---- the clock, writable
    TimeState& TimeData() { return engine_.time_; }
    // The physics step's leftover time; a replay starts from the recorded one.
    float& PhysicsAccumulator() { return engine_.physicsAccumulator_; }

private:
    Engine& engine_;
};

}  // namespace furrow
