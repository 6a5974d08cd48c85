// AdOverlay: what the player sees of the ads — a full-screen card above every other canvas with
// the ad's title and text, a countdown, and a close button once it may be closed; and, while the
// banner is shown, a strip in the card's style across the top (or bottom) of the screen that
// takes the taps on it. It builds its own UI objects under its object and mirrors the ads service
// every frame.
// While an ad shows, the rest of the UI takes no pointer input (ui::SetPointerBlocker), so the
// overlay reads the pointer itself.
#pragma once
#include "core/input.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow::ads {

class AdsMediation;

class AdOverlay : public Script {
public:
    void OnCreate() override;
    void OnFrame() override;
    static void Register();
    // Adds an overlay object to the active scene (one per scene; the game does this whenever a
    // scene becomes active).
    static SceneObject* AddTo(Engine& engine);
    // Input for the ad on screen, called once a frame right after input is read and before any
    // script sees it: Escape closes the ad once its close button shows, and while an ad is on
    // screen Escape never reaches the game under it. Returns whether an ad is on screen (the rest
    // of the UI then takes no pointer input).
    static bool TakeInput(InputState& input);

    // Height of the banner strip in canvas units (a phone's standard banner is 50 dp).
    static constexpr float kBannerHeight = 110;

private:
    void UpdateBanner(const AdsMediation& ads);

    Ref<SceneObject> banner_;
    Ref<Text> bannerText_;
    Ref<SceneObject> card_;
    Ref<Text> title_;
    Ref<Text> body_;
    Ref<Text> countdown_;
    Ref<SceneObject> close_;
};

}  // namespace furrow::ads
