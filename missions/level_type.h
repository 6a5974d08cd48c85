// WithTrailerWithoutTrailer: shows the trailer or the no-trailer variant of the level scene (level
// groups, cameras, zoom buttons) by the stored "LevelType" (0 with a trailer, 1 without).
#pragma once
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class WithTrailerWithoutTrailer : public Script {
public:
    Ref<SceneObject> LevelswithTrailer;
    Ref<SceneObject> LevelswithoutTrailer;
    Ref<SceneObject> CamerawithTrailer;
    Ref<SceneObject> CamerawithoutTrailer;
    Ref<SceneObject> ZoomButtons_Trailer;
    Ref<SceneObject> ZoomButtons_NoTrailer;

    void OnStart() override;
    void OnFrame() override;
    static void Register();
};

}  // namespace furrow
