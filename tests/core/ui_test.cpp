// The UI control model: bindings, value rules, layout under a scaled canvas, pointer routing and
// the animator's time modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/animator.h"
#include "core/reflection.h"
#include "core/script.h"
#include "core/time.h"
#include "core/ui.h"
#include "tests/core/core_test_support.h"

namespace furrow {
namespace {

// What the bindings call.
class ClickCounter : public Script {
public:
    int clicks = 0;
    // Keeps order and arguments, which the plain count in clicks can't show. One click on Play
    // adds two entries here, but only one to clicks, since AddAmount leaves the count alone.
    std::vector<std::string> calls;
    void Add() {
        ++clicks;
        calls.push_back("Add");
    }
    void AddAmount(int amount) { calls.push_back("AddAmount " + std::to_string(amount)); }
    void TakeFloat(float v) { calls.push_back("TakeFloat " + FormatFloat(v)); }
    void TakeInt(int v) { calls.push_back("TakeInt " + std::to_string(v)); }
};

// The static's initialiser runs once per process, so each test can call this without registering
// the types twice. It has to run before a scene that names ClickCounter is loaded.
void RegisterCounter() {
    static bool done = [] {
        RegisterCoreTypes();
        // The bindings in kMenu find these operations by type and op name, such as
        // "ClickCounter.TakeInt", so a name changed here must change there too.
        RegisterType<ClickCounter>("ClickCounter")
            .Op("Add", &ClickCounter::Add)
            .Op("AddAmount", &ClickCounter::AddAmount)
            .Op("TakeFloat", &ClickCounter::TakeFloat)
            .Op("TakeInt", &ClickCounter::TakeInt);
        return true;
    }();
    (void)done;
}

// A 1600 × 900 screen and a canvas of reference 800 × 600 following the width: 2 px per unit,
// so the canvas is 800 × 450 units.
constexpr const char* kMenu = R"({"name": "Menu", "objects": [
  {"name": "Counter", "components": [{"type": "ClickCounter"}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [800, 600],
      "matchWidthOrHeight": 0}}],
   "children": [
    {"name": "Panel", "components": [
        {"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]}},
        {"type": "Image"}],
     "children": [{"name": "Corner", "components": [{"type": "UIRect", "fields": {"anchorMin": [1, 1],
        "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [50, 30], "anchoredPosition": [-5, -5]}}]}]},
    {"name": "Play", "components": [
        {"type": "UIRect", "fields": {"anchoredPosition": [100, -50], "sizeDelta": [200, 80]}},
        {"type": "Image"},
        {"type": "Button", "fields": {"onClick": [{"target": "Counter", "call": "ClickCounter.Add"},
                                                  {"target": "Counter", "call": "ClickCounter.AddAmount", "arg": 5}]}}]},
    {"name": "Quit", "components": [
        {"type": "UIRect", "fields": {"anchoredPosition": [-200, -50], "sizeDelta": [100, 80]}},
        {"type": "Image"},
        {"type": "Button", "fields": {"onClick": [{"target": "Counter", "call": "ClickCounter.Add"}]}}]},
    {"name": "Volume", "components": [
        {"type": "Slider", "fields": {"minValue": 0, "maxValue": 1, "value": 0.5,
            "onValueChanged": [{"target": "Counter", "call": "ClickCounter.TakeFloat"}]}}]},
    {"name": "Quality", "components": [
        {"type": "Dropdown", "fields": {"options": ["Low", "Mid", "High"], "captionText": "Canvas/Quality/Caption",
            "onValueChanged": [{"target": "Counter", "call": "ClickCounter.TakeInt"}]}}],
     "children": [{"name": "Caption", "components": [{"type": "Text"}]}]}]}]})";

// gtest builds a new fixture for each test, so every test starts from a freshly loaded menu, and
// whatever it disables or moves doesn't reach the next one.
struct UiFixture : ::testing::Test {
    void SetUp() override {
        RegisterCounter();
        content.Scene("Menu", "menu.json", kMenu);
        // The pixel numbers in the rect and pointer tests are worked out for this 1600 × 900 size.
        engine = test::MakeEngine(content, 1600, 900);
        test::LogCapture log;
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a
        // counter that was never looked up.
        ASSERT_TRUE(engine->LoadSceneNow("Menu"));
        // Checked besides the return value, so that an error which is logged while the load still
        // returns true fails the test as well.
        ASSERT_TRUE(log.Errors().empty()) << log.All();
        counter = Find("Counter")->GetComponent<ClickCounter>();
        engine->RunFrame(1 / 60.f);
    }
    SceneObject* Find(const std::string& path) { return engine->ActiveScene().FindPath(path); }
    template <class T>
    T* Control(const std::string& path) {
        // The path must name an object in the loaded scene, because the result of Find is
        // dereferenced at once.
        return Find(path)->GetComponent<T>();
    }
    // A pointer press at `down` and release at `up`, one frame each.
    void Tap(Vec2 down, Vec2 up) {
        // The move is queued ahead of the key, so the press lands at `down` and not where the
        // previous tap left the pointer. The release below keeps the same order.
        engine->InputData().QueuePointerMove(down);
        engine->InputData().QueueKey(Key::Mouse0, true);
        engine->RunFrame(1 / 60.f);
        engine->InputData().QueuePointerMove(up);
        engine->InputData().QueueKey(Key::Mouse0, false);
        engine->RunFrame(1 / 60.f);
    }

    // Declared before engine, so it is destroyed after it: the engine is built from this content
    // and must not outlive it.
    test::ContentDir content;
    std::unique_ptr<Engine> engine;
    // Not owned: it points into the scene that engine holds, and is good only while that scene
    // stays loaded.
    ClickCounter* counter = nullptr;
};

TEST_F(UiFixture, ButtonClickRunsEachBindingOnceOnlyWhenUsable) {
    Button* play = Control<Button>("Canvas/Play");
    EXPECT_TRUE(play->Click());
    EXPECT_EQ(counter->calls, (std::vector<std::string>{"Add", "AddAmount 5"}));

    // Three separate reasons to refuse a click: not interactable, component disabled, parent
    // object inactive. Each is undone before the next is tried, so every refusal has a single
    // cause.
    play->interactable = false;
    EXPECT_FALSE(play->Click());
    play->interactable = true;
    play->SetEnabled(false);
    EXPECT_FALSE(play->Click());
    play->SetEnabled(true);
    Find("Canvas")->SetActive(false);
    EXPECT_FALSE(play->Click());
    EXPECT_EQ(counter->clicks, 1);

    // The registered operation is the same click.
    Find("Canvas")->SetActive(true);
    // The monostate stands for "no argument". Both of Play's bindings run again, but only Add
    // raises the count, from 1 to 2.
    Reflection::Find("Button")->FindOp("Click")->invoke(*play, std::monostate{});
    EXPECT_EQ(counter->clicks, 2);
}

TEST_F(UiFixture, SliderClampsAndNotifiesOnlyOnChange) {
    Slider* s = Control<Slider>("Canvas/Volume");
    s->SetValue(2);   // clamped to 1: a change
    s->SetValue(1);   // no change
    s->SetValue(5);   // clamped to 1 again: no change
    s->SetValue(-1);  // 0
    // Moves the value without a call being recorded. It also leaves the slider off its minimum, so
    // the NaN below is a real change from 0.25 to 0 and gives the third call.
    s->SetValueWithoutNotify(0.25f);
    EXPECT_EQ(s->Value(), 0.25f);
    s->SetValue(0.25f);                                    // already there
    s->SetValue(std::numeric_limits<float>::quiet_NaN());  // reads as the minimum
    EXPECT_EQ(counter->calls,
              (std::vector<std::string>{"TakeFloat 1.0", "TakeFloat 0.0", "TakeFloat 0.0"}));
    EXPECT_EQ(s->Value(), 0.0f);

    s->wholeNumbers = true;
    s->maxValue = 10;
    // In the new range of 0 to 10, 0.46 is 4.6, which whole numbers round to 5; cutting off the
    // fraction would give 4.
    s->SetNormalizedValue(0.46f);
    EXPECT_EQ(s->Value(), 5.0f);
}

TEST_F(UiFixture, DropdownClampsShowsAndNotifiesOnlyOnChange) {
    Dropdown* d = Control<Dropdown>("Canvas/Quality");
    Text* caption = Control<Text>("Canvas/Quality/Caption");
    d->SetValue(2);
    EXPECT_EQ(caption->text, "High");
    d->SetValue(9);  // clamped to 2: no change
    // Silent only towards the bindings: the caption still follows. With the value now at 0, the -4
    // below clamps to where it already is.
    d->SetValueWithoutNotify(0);
    EXPECT_EQ(caption->text, "Low");
    d->SetValue(-4);  // clamped to 0: no change
    d->SetValue(1);
    EXPECT_EQ(caption->text, "Mid");
    EXPECT_EQ(counter->calls, (std::vector<std::string>{"TakeInt 2", "TakeInt 1"}));
}

// Compares with a small tolerance, as the edges come out of float scaling and need not be exact.
void ExpectRect(Rect r, Rect expected) {
    EXPECT_NEAR(r.x, expected.x, 1e-3f);
    EXPECT_NEAR(r.y, expected.y, 1e-3f);
    EXPECT_NEAR(r.width, expected.width, 1e-3f);
    EXPECT_NEAR(r.height, expected.height, 1e-3f);
}

// Expected rects are in pixels with y growing upward. The panel's top-right corner is (1580, 880);
// 5 units in is 10 px, so Corner's pivot is at (1570, 870), and its 100 × 60 px reach down and
// left to (1470, 810).
TEST_F(UiFixture, RectsFollowAnchorsUnderTheScaledCanvas) {
    ExpectRect(ui::ScreenRect(*Find("Canvas")), {0, 0, 1600, 900});
    // Stretched to the canvas less 10 units a side.
    ExpectRect(ui::ScreenRect(*Find("Canvas/Panel")), {20, 20, 1560, 860});
    // Pinned by its top-right pivot 5 units inside the panel's top-right corner.
    ExpectRect(ui::ScreenRect(*Find("Canvas/Panel/Corner")), {1470, 810, 100, 60});
    // Centred anchors: the pivot sits at the canvas centre (400, 225) + (100, -50) units.
    ExpectRect(ui::ScreenRect(*Find("Canvas/Play")), {800, 270, 400, 160});
    // Local scale grows the rect around its pivot.
    Find("Canvas/Play")->GetTransform().SetLocalScale({2, 1, 1});
    // The pivot stays at x = 1000 while the width doubles from 400 to 800, so the left edge moves
    // from 800 to 600. The y scale of 1 leaves the vertical extent as it was.
    ExpectRect(ui::ScreenRect(*Find("Canvas/Play")), {600, 270, 800, 160});
    EXPECT_EQ(ui::ScreenRect(*Find("Counter")).width, 0);  // under no canvas

    // Following the height instead: 1.5 px per unit; halfway: the geometric mean.
    Canvas* canvas = Control<Canvas>("Canvas");
    // No frame runs between this change and the checks, so the scale factor and the rects must
    // follow the field at once. 900 / 600 gives 1.5, and the panel's 10-unit margin becomes 15 px.
    canvas->matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.5f);
    ExpectRect(ui::ScreenRect(*Find("Canvas/Panel")), {15, 15, 1570, 870});
    canvas->matchWidthOrHeight = 0.5f;
    // Halfway between 2 and 1.5 is sqrt(2 × 1.5) = sqrt(3), about 1.732, where a plain average
    // would give 1.75.
    EXPECT_NEAR(canvas->ScaleFactor(), std::sqrt(3.0f), 1e-5f);
}

TEST_F(UiFixture, PointerPressAndReleaseOnTheSameButtonClicksIt) {
    // The centres of the two buttons in pixels. Quit's pivot is at (400 - 200, 225 - 50) = (200,
    // 175) units, doubled to (400, 350).
    const Vec2 play{1000, 350}, quit{400, 350};
    Tap(play, play);
    EXPECT_EQ(counter->clicks, 1);
    // Both buttons are bound to Add, so a click wrongly given to either one would show in the
    // count, whichever way the pointer was dragged.
    Tap(play, quit);  // pressed on one, released on another
    Tap(quit, play);
    EXPECT_EQ(counter->clicks, 1);
    Tap(quit, quit);
    EXPECT_EQ(counter->clicks, 2);

    // Press and release between two frames: down in one frame, up in the next, still a click.
    engine->InputData().QueuePointerMove(play);
    engine->InputData().QueueKey(Key::Mouse0, true);
    engine->InputData().QueueKey(Key::Mouse0, false);
    engine->RunFrame(1 / 60.f);
    EXPECT_EQ(counter->clicks, 2);
    engine->RunFrame(1 / 60.f);
    EXPECT_EQ(counter->clicks, 3);

    // The pointer route must respect the same switch that refuses a direct Click.
    Control<Button>("Canvas/Play")->interactable = false;
    Tap(play, play);
    EXPECT_EQ(counter->clicks, 3);
}

TEST(Animator, UnscaledModeAnimatesWhileTheGameIsPaused) {
    // Called for the core types it registers; this scene holds no ClickCounter.
    RegisterCounter();
    test::ContentDir content;
    content.Scene("Pop", "pop.json", R"({"objects": [
        {"name": "Unscaled", "components": [{"type": "Animator", "fields": {"updateMode": "UnscaledTime",
            "clips": [{"name": "Grow", "length": 1, "scale": [[0, 0, 0, 0], [1, 1, 1, 1]]}]}}]},
        {"name": "Scaled", "components": [{"type": "Animator", "fields": {"updateMode": "Normal",
            "clips": [{"name": "Grow", "length": 1, "scale": [[0, 0, 0, 0], [1, 1, 1, 1]]}]}}]}]})");
    auto engine = test::MakeEngine(content);
    test::LogCapture log;
    ASSERT_TRUE(engine->LoadSceneNow("Pop"));
    ASSERT_TRUE(log.Errors().empty()) << log.All();
    SceneObject* unscaled = engine->ActiveScene().FindPath("Unscaled");
    SceneObject* scaled = engine->ActiveScene().FindPath("Scaled");
    // Set before Play, so that no scaled time passes for either clip from its start.
    Time::SetScale(0);
    unscaled->GetComponent<Animator>()->Play("Grow");
    scaled->GetComponent<Animator>()->Play("Grow");
    for (int i = 0; i < 30; ++i) engine->RunFrame(1 / 60.f);
    EXPECT_NEAR(unscaled->GetTransform().LocalScale().x, 0.5f, 1e-4f);
    // The clip's first key is applied although its time stands still at 0, and a clip held there
    // still counts as playing.
    EXPECT_EQ(scaled->GetTransform().LocalScale().x, 0.0f);
    EXPECT_TRUE(scaled->GetComponent<Animator>()->IsPlaying());

    Time::SetScale(1);
    // By now the unscaled clip has had 70 frames, about 1.17 s, and is past its 1 s length. The
    // scaled one counts only these 40, so it stands at 40/60, about 0.667.
    for (int i = 0; i < 40; ++i) engine->RunFrame(1 / 60.f);
    EXPECT_EQ(unscaled->GetTransform().LocalScale().x, 1.0f);  // ends on its last key
    EXPECT_FALSE(unscaled->GetComponent<Animator>()->IsPlaying());
    EXPECT_NEAR(scaled->GetTransform().LocalScale().x, 40 / 60.f, 1e-4f);
}

}  // namespace
}  // namespace furrow
