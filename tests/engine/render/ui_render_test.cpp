// UI drawing: controls land where ui::ScreenRect puts them and show their state.
#include <functional>

#include "core/ui.h"
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

// Draws UI controls into a 400 by 200 frame and reads the pixels back, comparing them with the
// rectangle ui::ScreenRect gives for the same object or with an expected colour. The fixture puts
// up one canvas before each test, and controls are hung under it. A test then sets component state
// or queues input, calls Frame so that it takes effect, and samples the new picture. Samples come
// from the latest frame, so a value wanted for comparison has to be taken before the next call to
// Frame.
class UiRenderTest : public RenderTest {
public:
    void SetUp() override {
        RenderTest::SetUp();
        Start(400, 200);
        canvasObject = engine->CreateObject("Canvas");
        Canvas* c = canvasObject->AddComponent<Canvas>();
        c->referenceResolution = {800, 400};  // half scale: a canvas unit is half a pixel
    }
    // Position and size are in canvas units, which the fixture's scale halves on screen: a size of
    // {200, 100} covers 100 by 50 pixels. It adds just the UIRect, so the caller must add whatever
    // is to be drawn. It reads canvasObject, so SetUp must have run.
    SceneObject* Control(const std::string& name, Vec2 position, Vec2 size) {
        SceneObject* o = engine->CreateObject(name, &canvasObject->GetTransform());
        UIRect* r = o->AddComponent<UIRect>();
        r->anchoredPosition = position;
        r->sizeDelta = size;
        return o;
    }
    // Bounding box of the pixels for which `hit` holds; width 0 when none.
    template <class F>
    Rect BoxOf(F hit) const {
        // The minimums start past the far edges and the maximums at -1, so the first hit sets all
        // four, and an x1 still at -1 means that nothing matched.
        int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (hit(frame.At(x, y))) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0) return {};
        // The maximums are inclusive, hence the + 1: hits from column 10 to column 12 give a width
        // of 3.
        return {float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
    }
    SceneObject* canvasObject = nullptr;
};

TEST_F(UiRenderTest, ButtonIsDrawnWhereScreenRectSaysAndGreysWhenNotInteractable) {
    SceneObject* o = Control("Button", {-150, 60}, {200, 100});
    o->AddComponent<Image>()->color = Color::Red();
    Button* b = o->AddComponent<Button>();
    Frame();
    Rect expected = ui::ScreenRect(*o);
    // The image is pure red, so a red channel above half picks out the button; the pixel of slack
    // below allows for rounding at its edges.
    Rect drawn = BoxOf([](Color32 c) { return c.r > 128; });
    EXPECT_NEAR(drawn.x, expected.x, 1);
    EXPECT_NEAR(drawn.y, expected.y, 1);
    EXPECT_NEAR(drawn.width, expected.width, 1);
    EXPECT_NEAR(drawn.height, expected.height, 1);
    Color32 normal =
        Pixel(static_cast<int>(expected.Center().x), static_cast<int>(expected.Center().y));
    EXPECT_TRUE(Near(normal, {255, 0, 0, 255}, 3)) << Describe(normal);

    // The control does not move, so the rectangle from before still gives its centre. Red dropping
    // from about 255 to under 200 shows the greying without pinning its exact shade.
    b->interactable = false;
    Frame();
    Color32 grey =
        Pixel(static_cast<int>(expected.Center().x), static_cast<int>(expected.Center().y));
    EXPECT_LT(grey.r, 200) << Describe(grey);
}

TEST_F(UiRenderTest, ButtonDarkensWhileThePointerHoldsIt) {
    SceneObject* o = Control("Button", {0, 0}, {200, 100});
    o->AddComponent<Image>()->color = Color::White();
    o->AddComponent<Button>();
    Rect r = ui::ScreenRect(*o);
    // The move is queued ahead of the press so that the press lands on the button; both take
    // effect in the next Frame.
    engine->InputData().QueuePointerMove(r.Center());
    engine->InputData().QueueKey(Key::Mouse0, true);
    Frame();
    Color32 held = Pixel(static_cast<int>(r.Center().x), static_cast<int>(r.Center().y));
    engine->InputData().QueueKey(Key::Mouse0, false);
    Frame();
    // The pointer still rests on the button here, so the held look is compared with the hovered
    // one.
    Color32 released = Pixel(static_cast<int>(r.Center().x), static_cast<int>(r.Center().y));
    EXPECT_LT(Luma(held), Luma(released) - 30) << Describe(held) << " vs " << Describe(released);
}

// A resting mouse lifts a button, a press sinks it below its normal look; a finger never
// hovers, and a button that cannot be used does not answer the mouse at all.
TEST_F(UiRenderTest, ButtonLooksNormalHoveredAndPressed) {
    SceneObject* o = Control("Button", {0, 0}, {200, 100});
    // A darkish colour leaves room to go up on hover as well as down on press; on white a lift
    // would be cut off at 255 and could not be measured.
    o->AddComponent<Image>()->color = {0.24f, 0.48f, 0.16f, 1};
    auto* button = o->AddComponent<Button>();
    Rect r = ui::ScreenRect(*o);
    InputState& in = engine->InputData();
    auto luma = [&] {
        return Luma(Pixel(static_cast<int>(r.Center().x), static_cast<int>(r.Center().y)));
    };
    // Fifty pixels left of and below the button's corner, so the baseline is taken without a
    // hover.
    in.QueuePointerMove({r.x - 50, r.y - 50});
    Frame();
    const int normal = luma();
    in.QueuePointerMove(r.Center());
    Frame();
    const int hovered = luma();
    EXPECT_TRUE(button->IsHovered());
    in.QueueKey(Key::Mouse0, true);
    Frame();
    const int pressed = luma();
    // A held button counts as pressed and not as hovered, although the pointer is still on it.
    EXPECT_FALSE(button->IsHovered());
    in.QueueKey(Key::Mouse0, false);
    Frame();
    EXPECT_GT(hovered, normal + 25);
    EXPECT_LT(pressed, normal - 15);
    EXPECT_EQ(luma(), hovered) << "released over it: hovered again";

    // Parking the mouse outside clears the hover it left, so one found after the touch would have
    // to come from the finger.
    in.QueuePointerMove({r.x - 50, r.y - 50});
    Frame();
    EXPECT_EQ(luma(), normal);
    in.QueueTouch(0, TouchPhase::Began, r.Center());
    Frame();
    in.QueueTouch(0, TouchPhase::Ended, r.Center());
    Frame(2);
    EXPECT_FALSE(button->IsHovered()) << "a lifted finger leaves no hover";

    button->interactable = false;
    // The same spot gave a hover earlier in the test, so interactable is what makes the
    // difference.
    in.QueuePointerMove(r.Center());
    Frame();
    EXPECT_FALSE(button->IsHovered());
}

// Pressed is the control the pointer went down on, while the pointer is over it: dragging onto
// another button does not darken that one (releasing there clicks nothing). Mouse and touch alike.
TEST_F(UiRenderTest, OnlyTheButtonPressedOnDarkensAndOnlyWhileThePointerIsOverIt) {
    // Each button is 100 pixels wide and their centres are 200 pixels apart, which leaves a clear
    // gap: no point is over both.
    SceneObject* a = Control("A", {-200, 0}, {200, 100});
    SceneObject* b = Control("B", {200, 0}, {200, 100});
    for (SceneObject* o : {a, b}) {
        o->AddComponent<Image>()->color = Color::White();
        o->AddComponent<Button>();
    }
    Vec2 ca = ui::ScreenRect(*a).Center(), cb = ui::ScreenRect(*b).Center();
    auto luma = [&](Vec2 p) { return Luma(Pixel(static_cast<int>(p.x), static_cast<int>(p.y))); };
    Frame();
    const int normal = luma(ca);
    // One baseline serves both buttons below, so they have to start out equal.
    ASSERT_EQ(luma(cb), normal);

    InputState& in = engine->InputData();
    struct Pointer {
        const char* name;
        // The mouse's up ignores its point and releases wherever the pointer last was, so a caller
        // must move there first. The touch calls all use finger 0, which makes them one continuous
        // gesture.
        std::function<void(Vec2)> down, move, up;
    };
    const Pointer pointers[] = {
        {"mouse", [&](Vec2 p) { in.QueuePointerMove(p), in.QueueKey(Key::Mouse0, true); },
         [&](Vec2 p) { in.QueuePointerMove(p); }, [&](Vec2) { in.QueueKey(Key::Mouse0, false); }},
        {"touch", [&](Vec2 p) { in.QueueTouch(0, TouchPhase::Began, p); },
         [&](Vec2 p) { in.QueueTouch(0, TouchPhase::Moved, p); },
         [&](Vec2 p) { in.QueueTouch(0, TouchPhase::Ended, p); }},
    };
    for (const Pointer& pointer : pointers) {
        SCOPED_TRACE(pointer.name);
        pointer.down(ca);
        Frame();
        EXPECT_LT(luma(ca), normal - 30) << "pressed on A";
        EXPECT_EQ(luma(cb), normal);

        pointer.move(cb);
        Frame();
        EXPECT_EQ(luma(cb), normal) << "B was not pressed on";
        EXPECT_EQ(luma(ca), normal) << "the pointer left A";

        pointer.move(ca);
        Frame();
        EXPECT_LT(luma(ca), normal - 30) << "back over A, still held";

        pointer.up(ca);
        Frame(2);  // an ended touch is gone the frame after
        // The mouse is still over A and so hovers it, but white has no room to get lighter, which
        // is why the normal value fits both pointers.
        EXPECT_EQ(luma(ca), normal);
    }
}

TEST_F(UiRenderTest, SliderFillIsProportionalToItsValue) {
    SceneObject* o = Control("Slider", {0, 0}, {600, 40});
    Slider* s = o->AddComponent<Slider>();
    Rect r = ui::ScreenRect(*o);
    int y = static_cast<int>(r.Center().y);
    // High blue with low red: a white or grey pixel has equal channels and can never match.
    auto isFill = [](Color32 c) { return c.b > 180 && c.r < 120; };
    for (float value : {0.2f, 0.5f, 0.85f}) {
        s->SetValueWithoutNotify(value);
        Frame();
        // The slider is 300 pixels wide, so a value of 0.2 puts the edge 60 pixels in, and the
        // samples fall at 46 and 74. Keeping 14 pixels away on both sides avoids judging what is
        // drawn right at the edge.
        float edge = r.x + r.width * value;
        EXPECT_TRUE(isFill(Pixel(static_cast<int>(edge - 14), y)))
            << value << ": " << Describe(Pixel(static_cast<int>(edge - 14), y));
        // Checks the left end too, so that a short band near the edge cannot pass for a fill.
        EXPECT_TRUE(isFill(Pixel(static_cast<int>(r.x + 3), y))) << value;
        EXPECT_FALSE(isFill(Pixel(static_cast<int>(edge + 14), y)))
            << value << ": " << Describe(Pixel(static_cast<int>(edge + 14), y));
    }
}

TEST_F(UiRenderTest, ImageFillsHorizontallyAndRadially) {
    SceneObject* o = Control("Bar", {0, 0}, {400, 200});
    Image* img = o->AddComponent<Image>();
    img->fillMethod = FillMethod::Horizontal;
    // The bar is 200 pixels wide, so a quarter should light 50 pixels, starting at its left side.
    img->fillAmount = 0.25f;
    Rect r = ui::ScreenRect(*o);
    Frame();
    Rect drawn = BoxOf([](Color32 c) { return c.r > 128; });
    EXPECT_NEAR(drawn.width, r.width * 0.25f, 1.5f);
    EXPECT_NEAR(drawn.x, r.x, 1);

    img->fillMethod = FillMethod::Radial360;
    img->fillAmount = 0.5f;  // clockwise from the top: the right half
    Frame();
    drawn = BoxOf([](Color32 c) { return c.r > 128; });
    // The left edge of the lit part must now sit on the bar's centre line; a half filled the other
    // way round would start at r.x and fail here.
    EXPECT_NEAR(drawn.x, r.Center().x, 1.5f);
    EXPECT_NEAR(drawn.width, r.width * 0.5f, 1.5f);
}

TEST_F(UiRenderTest, TextPixelsLieInsideTheLabelRectAsAligned) {
    SceneObject* o = Control("Label", {0, 0}, {600, 200});
    Text* t = o->AddComponent<Text>();
    t->text = "Harvest";
    t->fontSize = 40;
    Rect r = ui::ScreenRect(*o);
    struct Case {
        TextAlignment alignment;
        int column, row;  // 0 left / lower, 1 centre, 2 right / upper
    };
    for (Case c : {Case{TextAlignment::UpperLeft, 0, 2}, Case{TextAlignment::MiddleCenter, 1, 1},
                   Case{TextAlignment::LowerRight, 2, 0}}) {
        t->alignment = c.alignment;
        Frame();
        Rect ink = BoxOf([](Color32 p) { return p.r > 128; });
        // Stops the test when little or nothing was drawn, as the box of an empty picture would
        // make the checks below meaningless.
        ASSERT_GT(ink.width, 40) << "text drawn";
        EXPECT_GE(ink.x, r.x - 1);
        EXPECT_LE(ink.x + ink.width, r.x + r.width + 1);
        EXPECT_GE(ink.y, r.y - 1);
        EXPECT_LE(ink.y + ink.height, r.y + r.height + 1);
        // Font size 40 is 20 pixels at half scale. The word has a capital and no letters reaching
        // below the baseline, so its ink should be about 15 pixels high.
        EXPECT_NEAR(ink.height, 20 * 0.75f, 5) << "cap height of 20 px text";
        // Half the width times the column picks the point to compare: 0 gives the left edges, 1
        // the centres and 2 the right edges. The row does the same for height, from the bottom up.
        float inkX = ink.x + ink.width * 0.5f * c.column, rectX = r.x + r.width * 0.5f * c.column;
        EXPECT_NEAR(inkX, rectX, 4) << "alignment " << static_cast<int>(c.alignment);
        float inkY = ink.y + ink.height * 0.5f * c.row, rectY = r.y + r.height * 0.5f * c.row;
        // Looser than the horizontal check, because a line of text is taller than its ink and
        // keeps some space above or below the letters.
        EXPECT_NEAR(inkY, rectY, 7) << "alignment " << static_cast<int>(c.alignment);
    }
}

TEST_F(UiRenderTest, LongTextWrapsOntoLinesWithinItsWidth) {
    SceneObject* o = Control("Label", {0, 0}, {300, 300});
    Text* t = o->AddComponent<Text>();
    t->text = "plough the north field before the rain";
    t->fontSize = 40;
    Rect r = ui::ScreenRect(*o);
    Frame();
    Rect ink = BoxOf([](Color32 p) { return p.r > 128; });
    // The label is 150 pixels wide and the text has 38 characters, under 4 pixels each on a single
    // line, so at this size it fits only by wrapping.
    EXPECT_LE(ink.width, r.width + 1);
    EXPECT_GT(ink.height, 35) << "more than one line of 20 px text";
}

TEST_F(UiRenderTest, ToggleShowsItsCheckOnlyWhenOn) {
    SceneObject* o = Control("Toggle", {0, 0}, {80, 80});
    Toggle* t = o->AddComponent<Toggle>();
    Rect r = ui::ScreenRect(*o);
    auto isCheck = [](Color32 c) { return c.g > 120 && c.r < 100; };
    // Nothing has set the toggle yet: this frame relies on a new Toggle starting switched on.
    Frame();
    EXPECT_TRUE(isCheck(Pixel(static_cast<int>(r.Center().x), static_cast<int>(r.Center().y))));
    t->SetIsOnWithoutNotify(false);
    Frame();
    EXPECT_FALSE(isCheck(Pixel(static_cast<int>(r.Center().x), static_cast<int>(r.Center().y))));
}

TEST_F(UiRenderTest, HigherSortOrderCanvasDrawsOnTopAndInactiveControlsDoNot) {
    SceneObject* under = Control("Under", {0, 0}, {200, 200});
    under->AddComponent<Image>()->color = Color::Red();
    SceneObject* topCanvas = engine->CreateObject("Top");
    Canvas* c = topCanvas->AddComponent<Canvas>();
    // Scaling belongs to each canvas, so this one repeats the fixture's resolution to make its
    // control the same size on screen as the one below.
    c->referenceResolution = {800, 400};
    c->sortOrder = 5;
    SceneObject* over = engine->CreateObject("Over", &topCanvas->GetTransform());
    over->AddComponent<UIRect>()->sizeDelta = {200, 200};
    over->AddComponent<Image>()->color = Color::Blue();
    // The top canvas comes first in the hierarchy; sort order still puts it above.
    topCanvas->GetTransform().SetSiblingIndex(0);
    Frame();
    EXPECT_TRUE(Near(Pixel(200, 100), {0, 0, 255, 255}, 3)) << Describe(Pixel(200, 100));
    // Hides the control but leaves its canvas active. Red showing again at the shared centre
    // proves that the lower image was there all along.
    over->SetActive(false);
    Frame();
    EXPECT_TRUE(Near(Pixel(200, 100), {255, 0, 0, 255}, 3)) << Describe(Pixel(200, 100));
}

}  // namespace
}  // namespace furrow::test
