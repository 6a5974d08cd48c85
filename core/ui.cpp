/*
 * Turns bindings from scene data into calls on objects, keeps control values within their limits,
 * works out rects and routes the pointer to controls. Each frame ProcessPointer reads the input,
 * HitTest finds the top object under the point and ControlOf climbs from it to a control, whose
 * Click, SetIsOn or SetValue then runs its bindings through InvokeAll. Rects are computed on
 * demand by climbing to the nearest canvas. One static PointerState carries the press, drag and
 * hover from frame to frame, and IsPressed and IsHovered read it. Component types must be
 * registered before a binding that names them is read, because the lookup goes by name.
 */
#include "core/ui.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "core/scene_object.h"

namespace furrow {

// ---- bindings ----------------------------------------------------------------------------------

std::string FieldTraits<UIBinding>::FromJson(const Json& j, UIBinding& v, const LoadContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j.contains("call") || !j["call"].is_string())
        return "expected { \"target\": path, \"call\": \"Type.Operation\", \"arg\": ... }, got " +
               FormatJsonForError(j);
    // Filled in a local and moved into v at the very end, so a failed read leaves the caller's
    // binding as it was. An empty string means success.
    UIBinding b;
    SceneObject* target = nullptr;
    std::string error = ObjectRefFromJson(j["target"], target, ctx);
    if (!error.empty()) return error;
    if (!target) return "a binding needs a target object";
    b.target = Ref<SceneObject>(target);
    std::string call = j["call"].get<std::string>();
    // Splits at the first dot: "Slider.SetValue" gives the type "Slider" and the operation
    // "SetValue".
    size_t dot = call.find('.');
    if (dot == std::string::npos)
        return "expected \"Type.Operation\", got " + FormatJsonForError(j["call"]);
    b.typeName = call.substr(0, dot);
    b.operation = call.substr(dot + 1);
    ArgKind kind;
    // SceneObject is handled apart from the registered component types. Its op stays nullptr,
    // which is how Invoke later recognises SetActive.
    if (b.typeName == "SceneObject") {
        if (b.operation != "SetActive")
            return "SceneObject has no bindable operation \"" + b.operation + "\"";
        kind = ArgKind::Bool;
    } else {
        const TypeInfo* type = Reflection::Find(b.typeName);
        if (!type) return "unknown component type \"" + b.typeName + "\"";
        b.op = type->FindOp(b.operation);
        if (!b.op) return b.typeName + " has no operation \"" + b.operation + "\"";
        // The component must already be on the target when the binding is read, otherwise the
        // binding is refused.
        if (!target->GetComponentByName(b.typeName))
            return "object \"" + target->Path() + "\" has no " + b.typeName;
        kind = b.op->arg;
    }
    // The argument is parsed as the kind the operation takes, so a mismatch can be reported here
    // and not at the first click. Leaving "arg" out is no error: hasArg stays false and Invoke
    // passes on the control's value.
    if (j.contains("arg")) {
        b.hasArg = true;
        error = OpArgFromJson(kind, j["arg"], b.arg, ctx);
        if (!error.empty()) return "argument of " + call + ": " + error;
    }
    v = std::move(b);
    return "";
}

// The argument is not part of the output. A target that no longer resolves prints as "none".
std::string FieldTraits<UIBinding>::Format(const UIBinding& v) {
    SceneObject* o = v.target.Get();
    return QuoteString((o ? o->Path() : std::string("none")) + " " + v.typeName + "." +
                       v.operation);
}

// Resolves the target at call time and quietly does nothing if it is gone. A fixed "arg" wins over
// the control's value.
void UIBinding::Invoke(const OpArg& controlValue) const {
    SceneObject* o = target.Get();
    if (!o) return;
    const OpArg& a = hasArg ? arg : controlValue;
    if (!op) {
        // Only a bool that is true activates. Any other kind counts as false, so a Button binding
        // without "arg", which gets a monostate, deactivates its target.
        o->SetActive(std::holds_alternative<bool>(a) && std::get<bool>(a));
        return;
    }
    // Looked up again by name on each call, since the component may have been removed after the
    // binding was read.
    if (Component* c = o->GetComponentByName(typeName)) op->invoke(*c, a);
}

void InvokeAll(const UIBindings& bindings, const OpArg& controlValue) {
    // A call may replace the control's own bindings (or destroy it): walk a copy.
    UIBindings copy = bindings;
    // The controls here pass a temporary OpArg built from their value, so later bindings still get
    // the original value even if an earlier one changes the control again.
    for (auto& b : copy) b.Invoke(controlValue);
}

// ---- controls ----------------------------------------------------------------------------------

float Canvas::ScaleFactor() const {
    // Without an engine there is no screen to measure, and a reference side of zero or less cannot
    // be divided by, so units then equal pixels.
    if (!Engine::HasCurrent() || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float w = static_cast<float>(Engine::Current().ScreenWidth()) / referenceResolution.x;
    float h = static_cast<float>(Engine::Current().ScreenHeight()) / referenceResolution.y;
    float t = Mathf::Clamp01(matchWidthOrHeight);
    // Blends the two ratios in log space, so that doubling one and halving the other cancel out.
    // With a 1920x1080 reference on a 3840x540 screen, w is 2 and h is 0.5; at t = 0.5 the result
    // is 2^0 = 1, where a plain average would give 1.25.
    return std::exp2(std::log2(w) * (1 - t) + std::log2(h) * t);
}

bool Selectable::IsUsable() const {
    return interactable && IsActiveAndEnabled();
}

bool Button::Click() {
    if (!IsUsable()) return false;
    // The sound comes before the bindings and plays even when there are none.
    ui::PlayClickSound();
    InvokeAll(onClick, std::monostate{});
    return true;
}

float Slider::Sanitize(float v) const {
    // NaN has to go before the clamp, because comparisons with it are false and it could slip
    // through. Infinities also become minValue.
    if (!std::isfinite(v)) v = minValue;
    // The limits may be given in reverse order, so they are sorted before clamping.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

// The comparison uses the cleaned value: at a maximum of 1 with value 1, SetValue(1.5) clamps to 1
// and fires nothing. Usability is not checked here but in ProcessPointer, so scripts can set a
// disabled slider.
void Slider::SetValue(float v) {
    v = Sanitize(v);
    if (v == value) return;
    value = v;
    InvokeAll(onValueChanged, value);
}

void Slider::SetValueWithoutNotify(float v) {
    value = Sanitize(v);
}

// Equal limits leave no span to measure against, so the result is 0. With limits 10 and 20, a
// value of 15 gives 0.5.
float Slider::NormalizedValue() const {
    return maxValue == minValue ? 0 : Mathf::InverseLerp(minValue, maxValue, value);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    // Stored before the bindings run. Two toggles bound to each other therefore stop after one
    // round, as the call coming back finds nothing to change.
    isOn = on;
    InvokeAll(onValueChanged, isOn);
}

void Dropdown::SetValue(int v) {
    int n = static_cast<int>(options.size());
    // An empty list is handled apart because std::clamp with an upper bound of -1 below 0 is
    // undefined. With three options, 7 becomes 2.
    v = n == 0 ? 0 : std::clamp(v, 0, n - 1);
    if (v == value) return;
    value = v;
    // The caption is updated first, so bindings already see the new text. An unchanged value
    // returns above without touching the caption.
    RefreshShownValue();
    InvokeAll(onValueChanged, static_cast<int32_t>(value));
}

// Unlike SetValue, this refreshes the caption even when the value stays the same, which helps
// after the options were replaced.
void Dropdown::SetValueWithoutNotify(int v) {
    int n = static_cast<int>(options.size());
    value = n == 0 ? 0 : std::clamp(v, 0, n - 1);
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // value and options are public and can change separately, so the index is checked again; out
    // of range shows an empty caption.
    if (Text* t = captionText.Get())
        t->text = value >= 0 && value < static_cast<int>(options.size()) ? options[value] : "";
}

// ---- what `furrow sim` prints for a referenced object ------------------------------------------

std::string FormatReferencedObject(const SceneObject* object) {
    if (!object) return "none";
    return QuoteString(object->Path()) + (object->IsActiveInHierarchy() ? " active" : " inactive");
}

// A component without a case here falls back to its object's path and activity. A Button has no
// value, so its interactable flag stands in for one.
std::string FormatReferencedComponent(const Component* c) {
    if (!c) return "none";
    if (auto* t = dynamic_cast<const Text*>(c)) return QuoteString(t->text);
    if (auto* s = dynamic_cast<const Slider*>(c)) return FormatFloat(s->value);
    if (auto* t = dynamic_cast<const Toggle*>(c)) return t->isOn ? "true" : "false";
    if (auto* b = dynamic_cast<const Button*>(c)) return b->interactable ? "true" : "false";
    if (auto* i = dynamic_cast<const Image*>(c)) return FormatFloat(i->fillAmount);
    if (auto* d = dynamic_cast<const Dropdown*>(c)) return std::to_string(d->value);
    return FormatReferencedObject(&c->Object());
}

// ---- layout and pointer ------------------------------------------------------------------------

namespace ui {
namespace {
// A function-local static is built on first use, so a blocker can be set without depending on the
// start-up order of other globals. It starts empty and must be tested before it is called.
std::function<bool()>& Blocker() {
    static std::function<bool()> blocker;
    return blocker;
}

// Rect of `object` in canvas units, given its parent's rect; scale applies around the pivot.
Rect ChildRect(const UIRect& r, const Rect& parent, Vec3 scale) {
    // With a 1920x1080 parent, anchors and pivot at 0.5 and a sizeDelta of 100x100, both anchors
    // land on (960, 540) and the rect starts at (910, 490). With anchors 0 and 1 the span is the
    // whole parent, and a sizeDelta of -20 leaves 1900x1060.
    Vec2 aMin{parent.x + r.anchorMin.x * parent.width, parent.y + r.anchorMin.y * parent.height};
    Vec2 aMax{parent.x + r.anchorMax.x * parent.width, parent.y + r.anchorMax.y * parent.height};
    Vec2 size{aMax.x - aMin.x + r.sizeDelta.x, aMax.y - aMin.y + r.sizeDelta.y};
    Vec2 ref{aMin.x + (aMax.x - aMin.x) * r.pivot.x, aMin.y + (aMax.y - aMin.y) * r.pivot.y};
    Vec2 pivotPos = ref + r.anchoredPosition;
    // Scaled only after the pivot's position is fixed, so the pivot stays put: at scale 2 the
    // 100-wide rect above becomes 200 wide and starts at x = 860, still centred on 960.
    size = {size.x * scale.x, size.y * scale.y};
    return {pivotPos.x - r.pivot.x * size.x, pivotPos.y - r.pivot.y * size.y, size.x, size.y};
}

// Recurses to the nearest canvas and applies each rect on the way back down. The canvas test comes
// first, so a canvas inside another one starts again from the full screen. Returns false, leaving
// out and canvas unset, when the root is reached without a canvas.
bool RectInCanvas(const SceneObject& object, Rect& out, const Canvas*& canvas) {
    const Transform* parent = object.GetTransform().Parent();
    if (const Canvas* c = object.GetComponent<Canvas>()) {
        float s = c->ScaleFactor();
        canvas = c;
        out = {0, 0, Engine::Current().ScreenWidth() / s, Engine::Current().ScreenHeight() / s};
        return true;
    }
    if (!parent) return false;
    Rect parentRect;
    if (!RectInCanvas(parent->Object(), parentRect, canvas)) return false;
    const UIRect* r = object.GetComponent<UIRect>();
    if (!r) {
        out = parentRect;  // a plain object groups its children without a rect of its own
        return true;
    }
    out = ChildRect(*r, parentRect, object.GetTransform().LocalScale());
    return true;
}

// Holds Refs and not raw pointers because objects can be destroyed between the press and the
// release.
struct PointerState {
    bool down = false;
    Ref<SceneObject> pressed;
    Ref<Slider> dragging;
    Ref<Selectable> held;     // the pressed control while the pointer is over it
    Ref<Selectable> hovered;  // the usable control under a mouse with no button down
    Vec2 hoverPoint;          // where the hover was last looked up
    bool hoverKnown = false;
};
PointerState& Pointer() {
    static PointerState state;
    return state;
}

// The control an object belongs to: itself or its nearest ancestor with one.
Selectable* ControlOf(SceneObject* o) {
    // Lets a press on a button's label count for the button. The nearest object with a control
    // wins even if that control is unusable, so callers must check IsUsable themselves.
    for (Transform* t = o ? &o->GetTransform() : nullptr; t; t = t->Parent()) {
        SceneObject& obj = t->Object();
        if (auto* b = obj.GetComponent<Button>()) return b;
        if (auto* tg = obj.GetComponent<Toggle>()) return tg;
        if (auto* d = obj.GetComponent<Dropdown>()) return d;
        if (auto* s = obj.GetComponent<Slider>()) return s;
    }
    return nullptr;
}

void DragSlider(Slider& s, Vec2 point) {
    Rect r = ScreenRect(s.Object());
    if (r.width <= 0) return;
    // Only the horizontal position counts. With the rect at x = 100 and 200 wide, a point at 150
    // gives 0.25; points beyond either end are held at 0 or 1.
    s.SetNormalizedValue(Mathf::Clamp01((point.x - r.x) / r.width));
}

void CollectHits(SceneObject& o, Vec2 point, int sortOrder, SceneObject*& best, int& bestOrder) {
    // An inactive object hides its whole subtree from the pointer, while a disabled Image or Text
    // only stops taking hits itself and its children are still tried.
    if (!o.IsActiveInHierarchy()) return;
    bool takes = false;
    if (auto* img = o.GetComponent<Image>(); img && img->IsEnabled() && img->raycastTarget)
        takes = true;
    if (auto* txt = o.GetComponent<Text>(); txt && txt->IsEnabled() && txt->raycastTarget)
        takes = true;
    if (takes) {
        Rect r = ScreenRect(o);
        // The far edges are excluded, so two rects side by side do not both claim the shared
        // border. An object under no canvas has an empty rect and fails the size test.
        if (r.width > 0 && r.height > 0 && point.x >= r.x && point.x < r.x + r.width &&
            point.y >= r.y && point.y < r.y + r.height && sortOrder >= bestOrder) {
            best = &o;  // later in draw order is on top
            bestOrder = sortOrder;
        }
    }
    for (Transform* child : o.GetTransform().Children())
        CollectHits(child->Object(), point, sortOrder, best, bestOrder);
}
}  // namespace

Rect ScreenRect(const SceneObject& object) {
    Rect r;
    const Canvas* canvas = nullptr;
    if (!RectInCanvas(object, r, canvas) || !canvas) return {};
    // Multiplies back the scale that RectInCanvas divided the screen by, so a canvas's own rect
    // comes out as the full screen.
    float s = canvas->ScaleFactor();
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

SceneObject* HitTest(Engine& engine, Vec2 point) {
    SceneObject* best = nullptr;
    int bestOrder = INT32_MIN;
    std::vector<Canvas*> canvases = engine.FindObjectsOfType<Canvas>();
    // Goes from low to high sortOrder so the last hit is the top one; the stable sort keeps
    // canvases of equal order in the order they were found.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (Canvas* c : canvases) {
        if (c->IsEnabled()) CollectHits(c->Object(), point, c->sortOrder, best, bestOrder);
    }
    return best;
}

void SetPointerBlocker(std::function<bool()> blocker) {
    Blocker() = std::move(blocker);
}

namespace {
std::function<void()>& ClickSound() {
    static std::function<void()> sound;
    return sound;
}
}  // namespace
void SetClickSound(std::function<void()> sound) {
    ClickSound() = std::move(sound);
}
void PlayClickSound() {
    if (ClickSound()) ClickSound()();
}

void ProcessPointer(Engine& engine) {
    InputState& input = engine.InputData();
    PointerState& p = Pointer();
    bool blocked = Blocker() && Blocker()();
    // The first touch acts as the pointer; without touches the left mouse button does.
    bool downNow = false, upNow = false, held = false;
    Vec2 point = input.PointerPosition();
    if (input.TouchCount() > 0) {
        const Touch& t = input.GetTouch(0);
        point = t.position;
        downNow = t.phase == TouchPhase::Began;
        upNow = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        held = !upNow;
    } else {
        downNow = input.GetKeyDown(Key::Mouse0);
        upNow = input.GetKeyUp(Key::Mouse0);
        held = input.GetKey(Key::Mouse0);
    }
    if (blocked) {
        // Dropping the whole state forgets a press in progress, so a release after the block ends
        // has no press to match and clicks nothing.
        p = {};
        return;
    }
    // A finger has no hover; a mouse hovers while it holds no button. The hit test walks the
    // scene, so it runs only when the mouse moved or a button came up; a resting mouse keeps
    // its control until that stops being usable.
    if (input.TouchCount() > 0 || held) {
        p.hovered = {};
        // Forces a fresh lookup on the first frame the pointer is free again, even if it has not
        // moved.
        p.hoverKnown = false;
    } else if (!p.hoverKnown || upNow || point.x != p.hoverPoint.x || point.y != p.hoverPoint.y) {
        Selectable* over = ControlOf(HitTest(engine, point));
        p.hovered = Ref<Selectable>(over && over->IsUsable() ? over : nullptr);
        p.hoverPoint = point;
        p.hoverKnown = true;
    } else if (Selectable* h = p.hovered.Get(); h && !h->IsUsable()) {
        // hoverKnown stays true, so a control that becomes usable again under a resting mouse is
        // hovered only after the mouse moves or the button comes up.
        p.hovered = {};
    }
    if (downNow) {
        p.down = true;
        SceneObject* hit = HitTest(engine, point);
        p.pressed = Ref<SceneObject>(hit);
        p.held = Ref<Selectable>(ControlOf(hit));
        p.dragging = {};
        if (hit) {
            // The slider is searched for upwards, so pressing its handle or fill works too, and
            // its value jumps to the press point at once.
            if (Slider* s = hit->GetComponentInParent<Slider>(); s && s->IsUsable()) {
                p.dragging = Ref<Slider>(s);
                DragSlider(*s, point);
            }
        }
    }
    if (held && !downNow) {
        // A drag goes on while the pointer is outside the slider, since only the remembered slider
        // is checked and not what lies under the point.
        if (Slider* s = p.dragging.Get(); s && s->IsUsable()) DragSlider(*s, point);
        if (p.down) {
            // Pressed shows only while the pointer is over the control it went down on.
            Selectable* now = ControlOf(HitTest(engine, point));
            p.held = Ref<Selectable>(now && now == ControlOf(p.pressed.Get()) ? now : nullptr);
        }
    }
    if (!held) p.held = {};
    // Runs after the press step, so a press and release within one frame still click.
    if (upNow && p.down) {
        p.down = false;
        SceneObject* pressed = p.pressed.Get();
        SceneObject* hit = HitTest(engine, point);
        // Cleared before the early returns and before any binding runs, so no path leaves an old
        // press behind.
        p.pressed = {};
        p.dragging = {};
        if (!pressed || !hit) return;
        // A click needs the release over the same control as the press.
        Selectable* a = ControlOf(pressed);
        if (!a || a != ControlOf(hit) || !a->IsUsable()) return;
        // A Slider has no case because dragging has already set its value. The dropdown wraps
        // round: with three options, 2 steps to (2 + 1) % 3 = 0. Its empty check avoids a modulo
        // by zero.
        if (auto* b = dynamic_cast<Button*>(a))
            b->Click();
        else if (auto* t = dynamic_cast<Toggle*>(a))
            t->SetIsOn(!t->isOn);
        else if (auto* d = dynamic_cast<Dropdown*>(a); d && !d->options.empty())
            d->SetValue((d->value + 1) % static_cast<int>(d->options.size()));
    }
}

// The strings are the names scene data uses: a binding's "call" is matched against the type and Op
// names here, so renaming one breaks the scenes that mention it.
void RegisterTypes() {
    RegisterType<UIRect>("UIRect")
        .Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("anchoredPosition", &UIRect::anchoredPosition)
        .Field("sizeDelta", &UIRect::sizeDelta);
    RegisterType<Canvas>("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortOrder", &Canvas::sortOrder);
    RegisterType<Text>("Text")
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment)
        .Field("bold", &Text::bold)
        .Field("raycastTarget", &Text::raycastTarget);
    RegisterType<Image>("Image")
        .Field("color", &Image::color)
        .Field("sprite", &Image::sprite)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("raycastTarget", &Image::raycastTarget);
    RegisterType<Selectable>("Selectable").Field("interactable", &Selectable::interactable);
    // ClickOp is registered in place of Click because it drops the bool result.
    RegisterType<Button, Selectable>("Button")
        .Field("onClick", &Button::onClick)
        .Op("Click", &Button::ClickOp);
    RegisterType<Slider, Selectable>("Slider")
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::value)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Op("SetValue", &Slider::SetValue);
    RegisterType<Toggle, Selectable>("Toggle")
        .Field("isOn", &Toggle::isOn)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Op("SetIsOn", &Toggle::SetIsOn);
    RegisterType<Dropdown, Selectable>("Dropdown")
        .Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value)
        .Field("captionText", &Dropdown::captionText)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Op("SetValue", &Dropdown::SetValue);
}

}  // namespace ui

// Defined down here because Pointer() sits in the unnamed namespace above. With nothing held,
// Get() gives null, which matches no control.
bool Selectable::IsPressed() const {
    return ui::Pointer().held.Get() == this;
}

bool Selectable::IsHovered() const {
    return ui::Pointer().hovered.Get() == this;
}

}  // namespace furrow
