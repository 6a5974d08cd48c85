// FpsOverlay: frames per second in the top left corner, switched by F3 (window mode only).
#pragma once
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class FpsOverlay : public Script {
public:
    static bool shown;  // kept across scenes

    void OnCreate() override;
    void OnFrame() override;
    static void Register();
    static SceneObject* AddTo(Engine& engine);

private:
    Ref<SceneObject> label_;
    Ref<Text> text_;
    float smoothed_ = 1.0f / 60.0f;
    float sinceUpdate_ = 0;
};

}  // namespace furrow
