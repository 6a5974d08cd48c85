/*
 * Shows one sentence in a bar that outlives scene changes. The text and its remaining seconds are
 * static, so they survive the object that displays them: Show refills them, AddTo builds the
 * canvas, bar and label from them, and OnFrame counts down and destroys the object.
 */
#include "app/store_notice.h"

#include "core/engine.h"
#include "core/scene_object.h"
#include "core/time.h"

namespace furrow {

std::string StoreNotice::text_;
float StoreNotice::remaining_ = 0;

void StoreNotice::OnFrame() {
    // Real time: a paused or frozen game still lets the notice go.
    remaining_ -= Time::UnscaledDelta();
    if (remaining_ <= 0) Engine::Current().Destroy(&Object());
}

void StoreNotice::Register() {
    RegisterType<StoreNotice>("StoreNotice");
}

void StoreNotice::Show(Engine& engine, const std::string& text) {
    // Two live notices would both subtract from the shared time and halve it, so the old one goes
    // first.
    if (StoreNotice* old = engine.FindObjectOfType<StoreNotice>())
        engine.DestroyNow(&old->Object());
    text_ = text;
    remaining_ = kSeconds;
    AddTo(engine);
}

void StoreNotice::AddTo(Engine& engine) {
    // Also covers the state before the first Show, as the time starts at 0.
    if (remaining_ <= 0) return;
    SceneObject* root = engine.CreateObject("StoreNotice");
    root->AddComponent<Canvas>()->sortOrder = 19000;
    root->AddComponent<StoreNotice>();
    SceneObject* bar = engine.CreateObject("Bar", &root->GetTransform());
    auto* rect = bar->AddComponent<UIRect>();
    // Anchored to the full width of the top edge, so only the height of 90 comes from sizeDelta.
    rect->anchorMin = {0, 1};
    rect->anchorMax = {1, 1};
    rect->pivot = {0.5f, 1};
    rect->sizeDelta = {0, 90};
    auto* image = bar->AddComponent<Image>();
    image->color = {0.1f, 0.08f, 0.05f, 0.85f};
    image->raycastTarget = false;
    SceneObject* label = engine.CreateObject("Text", &bar->GetTransform());
    auto* labelRect = label->AddComponent<UIRect>();
    labelRect->anchorMin = {0, 0};
    labelRect->anchorMax = {1, 1};
    labelRect->sizeDelta = {-40, 0};
    auto* text = label->AddComponent<Text>();
    text->text = text_;
    text->fontSize = 26;
    text->color = {1, 0.92f, 0.7f, 1};
}

}  // namespace furrow
