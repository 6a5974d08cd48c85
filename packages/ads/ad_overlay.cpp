/*
 * Builds the banner strip and the ad card once in OnCreate, both hidden, then copies the state of
 * the AdsMediation singleton onto them each frame. The overlay keeps no ad state itself:
 * visibility, texts, countdown and close button follow the service, and a tap on the close button
 * goes back to it through Close. TakeInput works from the service alone and needs no overlay
 * object, but it has to run before scripts read input, or they would see the Escape meant for the
 * ad.
 */
#include "packages/ads/ad_overlay.h"

#include <cmath>

#include "core/engine.h"
#include "core/input.h"
#include "packages/ads/ads_mediation.h"

namespace furrow::ads {
namespace {
// Where both anchors are equal, `size` is the element's own size; where they differ, it is added
// to the stretched span. A width of -2 * kCardMargin therefore leaves 60 units free on each side
// of the parent.
SceneObject* Child(Engine& e, const char* name, Transform& parent, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 pos, Vec2 size) {
    SceneObject* o = e.CreateObject(name, &parent);
    auto* r = o->AddComponent<UIRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return o;
}
Text* Label(SceneObject* o, float size, Color color, bool bold) {
    auto* t = o->AddComponent<Text>();
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    return t;
}
// Opaque: the card hides whatever the scene under it shows (a loading text, a panel).
constexpr Color kCardColor{0.09f, 0.13f, 0.07f, 1};
constexpr float kCardMargin = 60;
constexpr Color kBadgeColor{0.95f, 0.78f, 0.2f, 1};
constexpr Color kTitleColor{0.95f, 0.9f, 0.7f, 1};
}  // namespace

void AdOverlay::OnCreate() {
    Engine& e = Engine::Current();
    Transform& root = GetTransform();
    auto* canvas = Object().AddComponent<Canvas>();
    canvas->sortOrder = 10000;
    // The banner comes first so that a card drawn over the screen also covers it.
    SceneObject* banner =
        Child(e, "Banner", root, {0, 1}, {1, 1}, {0, -kBannerHeight / 2}, {0, kBannerHeight});
    banner->AddComponent<Image>()->color = kCardColor;
    Transform& b = banner->GetTransform();
    SceneObject* tag = Child(e, "Badge", b, {0, 0.5f}, {0, 0.5f}, {70, 0}, {100, 56});
    tag->AddComponent<Image>()->color = kBadgeColor;
    Label(Child(e, "Label", tag->GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0}), 28,
          Color::Black(), true)
        ->text = "AD";
    // The width is the strip's less 160 and the centre sits 60 to the right, so the text runs from
    // 140 units off the left edge to 20 off the right. The badge ends at 120, which leaves a gap
    // of 20.
    bannerText_ = Ref<Text>(
        Label(Child(e, "Text", b, {0, 0}, {1, 1}, {60, 0}, {-160, 0}), 38, kTitleColor, true));
    banner_ = Ref<SceneObject>(banner);
    banner->SetActive(false);
    SceneObject* card = Child(e, "Card", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    card->AddComponent<Image>()->color = kCardColor;
    Transform& c = card->GetTransform();
    SceneObject* badge = Child(e, "Badge", c, {0, 1}, {0, 1}, {90, -50}, {120, 50});
    badge->AddComponent<Image>()->color = kBadgeColor;
    Label(Child(e, "Label", badge->GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0}), 28,
          Color::Black(), true)
        ->text = "AD";
    // The texts stretch across the card with a margin and wrap, so they fit a portrait phone
    // as well as a wide window.
    title_ =
        Ref<Text>(Label(Child(e, "Title", c, {0, 0.55f}, {1, 0.8f}, {0, 0}, {-2 * kCardMargin, 0}),
                        80, kTitleColor, true));
    title_.Get()->alignment = TextAlignment::LowerCenter;
    body_ =
        Ref<Text>(Label(Child(e, "Text", c, {0, 0.25f}, {1, 0.52f}, {0, 0}, {-2 * kCardMargin, 0}),
                        44, {0.85f, 0.85f, 0.8f, 1}, false));
    body_.Get()->alignment = TextAlignment::UpperCenter;
    // Shares the corner with the close button, which overlaps it. OnFrame blanks this text
    // whenever the button is up, so only one of them is seen.
    countdown_ = Ref<Text>(Label(Child(e, "Countdown", c, {1, 1}, {1, 1}, {-120, -50}, {200, 60}),
                                 36, Color::White(), false));
    SceneObject* close = Child(e, "Close", c, {1, 1}, {1, 1}, {-70, -60}, {90, 90});
    close->AddComponent<Image>()->color = {0.8f, 0.2f, 0.15f, 1};
    Label(Child(e, "X", close->GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0}), 52, Color::White(),
          true)
        ->text = "X";
    close_ = Ref<SceneObject>(close);
    card_ = Ref<SceneObject>(card);
    card->SetActive(false);
}

void AdOverlay::UpdateBanner(const AdsMediation& ads) {
    SceneObject* banner = banner_.Get();
    if (!banner) return;
    bool shown = ads.IsBannerShown();
    // Switched only on a change, so the object is not set active again each frame.
    if (banner->IsActiveSelf() != shown) banner->SetActive(shown);
    if (!shown) return;
    if (auto* rect = banner->GetComponent<UIRect>()) {
        bool top = ads.GetBannerPosition() == BannerPosition::Top;
        // The strip hangs from one screen edge with its centre half its height inside: at 110
        // units that is 55 below the top or 55 above the bottom.
        float y = top ? 1.0f : 0.0f;
        rect->anchorMin = {0, y};
        rect->anchorMax = {1, y};
        rect->anchoredPosition = {0, top ? -kBannerHeight / 2 : kBannerHeight / 2};
    }
    if (Text* t = bannerText_.Get(); t && t->text != ads.BannerText()) t->text = ads.BannerText();
}

void AdOverlay::OnFrame() {
    AdsMediation& ads = AdsMediation::Instance();
    UpdateBanner(ads);
    SceneObject* card = card_.Get();
    if (!card) return;
    bool showing = ads.Showing() != Overlay::None;
    if (card->IsActiveSelf() != showing) card->SetActive(showing);
    if (!showing) return;
    if (Text* t = title_.Get()) t->text = ads.OverlayTitle();
    if (Text* t = body_.Get()) t->text = ads.OverlayText();
    bool closable = ads.CanClose();
    if (Text* t = countdown_.Get()) {
        // Rounded up, so 4.2 seconds left reads "5 s" and the count does not show 0 while the card
        // still cannot be closed.
        t->text =
            closable ? "" : std::to_string(static_cast<int>(std::ceil(ads.SecondsLeft()))) + " s";
    }
    SceneObject* close = close_.Get();
    if (close && close->IsActiveSelf() != closable) close->SetActive(closable);
    // Leaving here means a release made before the ad may be closed is not remembered for later.
    if (!closable || !close) return;
    // A tap or click on the close button.
    InputState& input = Engine::Current().InputData();
    bool released = input.GetKeyUp(Key::Mouse0);
    Vec2 point = input.PointerPosition();
    // A touch that ended this frame replaces the mouse position; if several ended, the last in the
    // list decides.
    for (const Touch& touch : input.Touches()) {
        if (touch.phase == TouchPhase::Ended) {
            released = true;
            point = touch.position;
        }
    }
    if (released && ui::ScreenRect(*close).Contains(point)) ads.Close();
}

void AdOverlay::Register() {
    RegisterType<AdOverlay>("AdOverlay");
}

bool AdOverlay::TakeInput(InputState& input) {
    AdsMediation& ads = AdsMediation::Instance();
    if (ads.Showing() == Overlay::None) return false;
    if (input.GetKeyDown(Key::Escape)) {
        // Claimed even when the ad cannot be closed yet; Close then refuses by itself, and the
        // game still does not see the key.
        input.ClaimKey(Key::Escape);
        ads.Close();
    }
    // Also true in the frame in which Escape has just closed the ad, so that frame's pointer input
    // does not reach the UI underneath.
    return true;
}

SceneObject* AdOverlay::AddTo(Engine& engine) {
    SceneObject* o = engine.CreateObject("AdOverlay");
    o->SetLayer(5);
    o->AddComponent<AdOverlay>();
    return o;
}

}  // namespace furrow::ads
