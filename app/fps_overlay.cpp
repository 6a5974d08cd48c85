/*
 * Shows a smoothed frame rate at the bottom centre of the screen. OnCreate builds the label as a
 * child object, and OnFrame switches only that child with F3, so the overlay itself stays active
 * to see the key again. The static shown outlives each overlay, and the next one starts in the
 * same state.
 */
#include "app/fps_overlay.h"

#include <cstdio>

#include "core/engine.h"
#include "core/input.h"
#include "core/time.h"

namespace furrow {

bool FpsOverlay::shown = false;

void FpsOverlay::OnCreate() {
    Object().AddComponent<Canvas>()->sortOrder = 20000;
    SceneObject* label = Engine::Current().CreateObject("Fps", &GetTransform());
    auto* rect = label->AddComponent<UIRect>();
    // Bottom centre: the top corners hold the pause button, the ad badge and the camera buttons.
    rect->anchorMin = rect->anchorMax = {0.5f, 0};
    rect->pivot = {0.5f, 0};
    rect->anchoredPosition = {0, 12};
    rect->sizeDelta = {360, 44};
    auto* text = label->AddComponent<Text>();
    text->fontSize = 30;
    text->alignment = TextAlignment::MiddleCenter;
    text->color = {1, 1, 0.6f, 1};
    label_ = Ref<SceneObject>(label);
    text_ = Ref<Text>(text);
    label->SetActive(shown);
}

void FpsOverlay::OnFrame() {
    if (Input::GetKeyDown(Key::F3)) shown = !shown;
    SceneObject* label = label_.Get();
    if (!label) return;
    if (label->IsActiveSelf() != shown) label->SetActive(shown);
    float dt = Time::UnscaledDelta();
    // Moves a tenth of the way to the new frame time: from 16.7 ms, one frame of 33.3 ms gives
    // 18.3 ms.
    if (dt > 0) smoothed_ += (dt - smoothed_) * 0.1f;
    sinceUpdate_ += dt;
    // The counter also grows while the label is hidden, so after a quarter second hidden the first
    // frame shown rewrites the text.
    if (shown && sinceUpdate_ >= 0.25f && smoothed_ > 0) {
        sinceUpdate_ = 0;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.0f fps  %.1f ms", 1.0f / smoothed_,
                      smoothed_ * 1000.0f);
        if (Text* t = text_.Get()) t->text = buffer;
    }
}

void FpsOverlay::Register() {
    RegisterType<FpsOverlay>("FpsOverlay");
}

SceneObject* FpsOverlay::AddTo(Engine& engine) {
    SceneObject* o = engine.CreateObject("FpsOverlay");
    o->AddComponent<FpsOverlay>();
    return o;
}

}  // namespace furrow
