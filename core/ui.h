// The UI control model: rects under a canvas, and the controls a player touches.
//
// A control's rect follows anchors (fractions of the parent rect), a pivot, a position of the
// pivot relative to the anchors and a size added to the anchors' span, all in canvas units; the
// canvas maps its reference resolution onto the screen (scale between matching width and height).
// Screen coordinates are pixels with the origin at the bottom left. Controls with bindings call
// registered operations (core/reflection.h) when the player uses them; set-without-notify
// changes a value silently. Drawing is the renderer's; this is the state and the behaviour.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/reflection.h"

namespace furrow {

class SceneObject;
class Engine;
class Texture;

// One bound call: { "target": "Canvas/Menu", "call": "MainUtility.SetTrue", "arg": "Canvas/Panel"
// }. "call" may also be "SceneObject.SetActive" (argument true or false). Without "arg", an
// operation that takes an argument gets the control's own value (a slider's float, a toggle's bool,
// a dropdown's index).
struct UIBinding {
    Ref<SceneObject> target;
    std::string typeName;
    std::string operation;
    bool hasArg = false;
    OpArg arg;
    const OpInfo* op = nullptr;  // nullptr for SceneObject.SetActive

    void Invoke(const OpArg& controlValue) const;
};
using UIBindings = std::vector<UIBinding>;
void InvokeAll(const UIBindings& bindings, const OpArg& controlValue);

template <>
struct FieldTraits<UIBinding> {
    static constexpr FieldKind kKind = FieldKind::Object;
    [[nodiscard]] static std::string FromJson(const Json& j, UIBinding& v, const LoadContext& ctx);
    static std::string Format(const UIBinding& v);
};

class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};
};

class Canvas : public Component {
public:
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;  // 0 follows the width, 1 the height
    int sortOrder = 0;

    // Canvas units to pixels for the current screen.
    float ScaleFactor() const;
};

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
FURROW_ENUM(TextAlignment, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
            "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")

class Text : public Component {
public:
    std::string text;
    float fontSize = 32;
    Color color = Color::White();
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = false;
    bool raycastTarget = false;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
FURROW_ENUM(FillMethod, "None", "Horizontal", "Vertical", "Radial360")

class Image : public Component {
public:
    Color color = Color::White();
    std::string
        sprite;  // a built-in shape ("rounded", "circle", "star", ...) or empty for a plain rect
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    bool raycastTarget = true;
    // Shown inside the sprite's shape, tinted by the colour (a render texture: a live picture).
    // Set by scripts; scene data has none.
    std::shared_ptr<Texture> texture;
};

// Base of the controls a player operates.
class Selectable : public Component {
public:
    bool interactable = true;
    // Interactable, enabled and active in the hierarchy.
    bool IsUsable() const;
    // The pointer went down on this control, is still held, and is over it now: what a release
    // now would click. Set by ui::ProcessPointer once a frame, after input.
    bool IsPressed() const;
    // A mouse pointer rests on this usable control with no button down (touch never hovers).
    // Set by ui::ProcessPointer once a frame, like IsPressed.
    bool IsHovered() const;
};

class Button : public Selectable {
public:
    UIBindings onClick;
    // What a user's click does: nothing unless usable, else every binding once, in order.
    bool Click();
    void ClickOp() { Click(); }
};

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    UIBindings onValueChanged;

    float Value() const { return value; }
    // Clamps (and rounds with wholeNumbers); value-changed fires only when the value changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

private:
    float Sanitize(float v) const;
};

class Toggle : public Selectable {
public:
    bool isOn = true;
    UIBindings onValueChanged;
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn = on; }
};

class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    int value = 0;
    Ref<Text> captionText;
    UIBindings onValueChanged;
    // Clamps to the options; value-changed fires only when the value changed.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void RefreshShownValue();
};

namespace ui {
void RegisterTypes();
// The control's rect in screen pixels (origin bottom left); empty when it is under no canvas.
Rect ScreenRect(const SceneObject& object);
// The top-most object under the point that takes pointer input, or nullptr.
SceneObject* HitTest(Engine& engine, Vec2 screenPoint);
// Pointer routing for the frame (called by the engine after input): press on a control and
// release over it clicks a button or flips a toggle; a press on a slider drags it; a release
// on a dropdown steps to its next option.
void ProcessPointer(Engine& engine);
// While this returns true (an ad covers the screen) the UI takes no pointer input. Called once
// a frame, right after input is read and before any script sees it.
void SetPointerBlocker(std::function<bool()> blocker);
// Played whenever a button is clicked (the audio backend sets it; none by default).
void SetClickSound(std::function<void()> sound);
void PlayClickSound();
}  // namespace ui

}  // namespace furrow
