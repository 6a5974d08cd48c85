// The interstitial card as a player sees it: opaque over whatever the scene shows, with its
// texts inside the screen on a portrait phone and a wide window alike.
#include <cstdlib>
#include <string>
#include <utility>

#include "core/ui.h"
#include "packages/ads/ad_overlay.h"
#include "packages/ads/ads_mediation.h"
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

class AdCardRenderTest : public RenderTest {
protected:
    void TearDown() override {
        ads::AdsMediation::Instance().Configure({});
        RenderTest::TearDown();
    }
};

TEST_F(AdCardRenderTest, CardHidesTheSceneAndItsTextsFitTheScreen) {
    ads::AdOverlay::Register();
    for (auto [w, h] : {std::pair{270, 585}, std::pair{480, 270}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Start(w, h);
        // A bright loading text under the card, as the garage shows while a level loads.
        SceneObject* canvas = engine->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* label = engine->CreateObject("Loading", &canvas->GetTransform());
        label->AddComponent<UIRect>()->sizeDelta = {1920, 1080};
        Text* text = label->AddComponent<Text>();
        text->text = "Loading... Loading... Loading...";
        text->fontSize = 200;
        text->color = Color::White();
        ads::AdOverlay::AddTo(*engine);

        ads::AdsConfig ready;
        ready.mode = ads::Availability::Ready;
        ads::AdsMediation::Instance().Configure(ready);
        ads::AdsMediation::Instance().ShowInterstitial(nullptr);
        // What the card shows is the same with the text under it or without it.
        Frame(2);
        const auto covered = frame;
        label->SetActive(false);
        Frame();
        int differing = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                Color32 a = covered.At(x, y), b = frame.At(x, y);
                differing +=
                    std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1;
            }
        EXPECT_EQ(differing, 0);

        for (const char* path : {"AdOverlay/Card/Title", "AdOverlay/Card/Text"}) {
            SceneObject* o = engine->ActiveScene().FindPath(path);
            ASSERT_NE(o, nullptr) << path;
            Rect r = ui::ScreenRect(*o);
            EXPECT_GE(r.x, 0) << path;
            EXPECT_LE(r.x + r.width, w) << path;
            EXPECT_GT(r.width, w / 2) << path;
        }
    }
}

}  // namespace
}  // namespace furrow::test
