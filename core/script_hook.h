// ScriptHook: the hooks a script type overrides, found once when the type registers.
//
// RegisterType<T> names each hook through T (&T::OnFrame): when name lookup lands on Script's own
// empty hook, T does not override it. A hook the lookup cannot name from here (an override that is
// private or protected, or overloaded) counts as used, so the test can only err towards calling.
// Nothing is declared by hand: a new override is picked up by the next build.
//
// The frame's passes visit only the scripts whose mask has that pass's hook, and OnWillRender
// reaches only scripts with kHookWillRender (a collider, body or audio source is never a
// will-render receiver). OnCreate, OnEnable, OnDisable, OnDestroy, trigger and collision events
// are not in the mask: they reach every script.
#pragma once
#include <cstdint>
#include <type_traits>

namespace furrow {

class Script;
class Camera;

enum ScriptHook : uint32_t {
    kHookStart = 1u << 0,
    kHookFrame = 1u << 1,
    kHookAfterFrame = 1u << 2,
    kHookPhysicsStep = 1u << 3,
    kHookWillRender = 1u << 4,
};
constexpr uint32_t kFramePassHooks = kHookStart | kHookFrame | kHookAfterFrame | kHookPhysicsStep;
constexpr uint32_t kAllScriptHooks = kFramePassHooks | kHookWillRender;

template <class F>
using ScriptMember = F Script::*;

// True unless name lookup through T finds Script's own declaration of the hook.
#define FURROW_OVERRIDES_HOOK(T, Hook, Signature)                                \
    [] {                                                                         \
        if constexpr (requires { &T::Hook; })                                    \
            return !std::is_same_v<decltype(&T::Hook), ScriptMember<Signature>>; \
        else                                                                     \
            return true;                                                         \
    }()

template <class T>
constexpr uint32_t ScriptHooksOf() {
    uint32_t hooks = 0;
    if (FURROW_OVERRIDES_HOOK(T, OnStart, void())) hooks |= kHookStart;
    if (FURROW_OVERRIDES_HOOK(T, OnFrame, void())) hooks |= kHookFrame;
    if (FURROW_OVERRIDES_HOOK(T, OnAfterFrame, void())) hooks |= kHookAfterFrame;
    if (FURROW_OVERRIDES_HOOK(T, OnPhysicsStep, void())) hooks |= kHookPhysicsStep;
    if (FURROW_OVERRIDES_HOOK(T, OnWillRender, void(Camera&))) hooks |= kHookWillRender;
    return hooks;
}

#undef FURROW_OVERRIDES_HOOK

}  // namespace furrow
