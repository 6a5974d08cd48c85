// disableroof: on its first frame shows or hides a roof and a cargo object by the stored
// "Quality": at 0 to 2 both hidden, at 3 and 4 the roof alone, at 5 both (other values change
// nothing). Keep it off the objects it switches and their ancestors when those are registered
// for distance activation.
#pragma once
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class disableroof : public Script {
public:
    Ref<SceneObject> roof;
    Ref<SceneObject> cargo;

    void OnStart() override;
    static void Register();
};

}  // namespace furrow
