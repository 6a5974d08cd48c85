// The package's scene-wide singletons (scene manager, input manager, camera rigs) are looked up
// many times a frame: by every vehicle's physics step, the input read, the rigs. A lookup walks
// the whole scene, so the last one found is kept (as a weak handle) and only looked up again once
// it is gone (destroyed with its scene, or by a script).
#pragma once
#include "core/engine.h"
#include "core/handle.h"

namespace furrow::vehicle {

template <class T>
T* FindSingle() {
    static Ref<T> cached;
    static const Engine* owner = nullptr;
    if (!Engine::HasCurrent()) return nullptr;
    Engine& engine = Engine::Current();
    if (T* kept = cached.Get(); kept && owner == &engine && !kept->Object().IsDestroyed())
        return kept;
    T* found = engine.FindObjectOfType<T>(true);
    cached = Ref<T>(found);
    owner = &engine;
    return found;
}

}  // namespace furrow::vehicle
