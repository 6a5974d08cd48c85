/*
 * Turns raw input events, queued at any moment, into one fixed picture per frame, and maps keys to
 * and from their names. The queue methods only store; BeginFrame applies keys, text, pointer,
 * scroll and touches in one pass, empties the queues and holds back key events that would hide a
 * press or a release. The queries read that result and leave out keys taken by a text field. The
 * static Input methods forward to the state of the current engine.
 */
#include "core/input.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/engine.h"

namespace furrow {
namespace {
const char* const kKeyNames[] = {"None",        "A",
                                 "B",           "C",
                                 "D",           "E",
                                 "F",           "G",
                                 "H",           "I",
                                 "J",           "K",
                                 "L",           "M",
                                 "N",           "O",
                                 "P",           "Q",
                                 "R",           "S",
                                 "T",           "U",
                                 "V",           "W",
                                 "X",           "Y",
                                 "Z",           "Alpha0",
                                 "Alpha1",      "Alpha2",
                                 "Alpha3",      "Alpha4",
                                 "Alpha5",      "Alpha6",
                                 "Alpha7",      "Alpha8",
                                 "Alpha9",      "Space",
                                 "Escape",      "Return",
                                 "Tab",         "Backspace",
                                 "LeftShift",   "RightShift",
                                 "LeftControl", "RightControl",
                                 "LeftAlt",     "RightAlt",
                                 "Up",          "Down",
                                 "Left",        "Right",
                                 "F1",          "F2",
                                 "F3",          "F4",
                                 "F5",          "F6",
                                 "F7",          "F8",
                                 "F9",          "F10",
                                 "F11",         "F12",
                                 "Mouse0",      "Mouse1",
                                 "Mouse2"};
// Names are looked up by enum value, so the table must follow the order of Key. This check catches
// a missing or extra entry, but not two swapped ones.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<size_t>(Key::Count));

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter for bytes above 127: a negative char passed to tolower is undefined
        // behaviour.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}
}  // namespace

const char* KeyName(Key key) {
    size_t i = static_cast<size_t>(key);
    return i < static_cast<size_t>(Key::Count) ? kKeyNames[i] : "None";
}

Key KeyFromName(std::string_view name) {
    // Starts past None, so the name "None" falls through to the same result as an unknown name.
    for (size_t i = 1; i < static_cast<size_t>(Key::Count); ++i) {
        if (SameName(name, kKeyNames[i])) return static_cast<Key>(i);
    }
    if (SameName(name, "Enter")) return Key::Return;
    if (SameName(name, "Esc")) return Key::Escape;
    if (SameName(name, "UpArrow")) return Key::Up;
    if (SameName(name, "DownArrow")) return Key::Down;
    if (SameName(name, "LeftArrow")) return Key::Left;
    if (SameName(name, "RightArrow")) return Key::Right;
    // A lone digit is an offset from Alpha0: "7" gives Alpha0 + 7 = Alpha7. This needs the ten
    // digit keys to stay consecutive in Key.
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0])))
        return static_cast<Key>(static_cast<size_t>(Key::Alpha0) + (name[0] - '0'));
    return Key::None;
}

void InputState::QueueKey(Key key, bool down) {
    // Neither value is a real key, and Count used as an index would lie one past the end of the
    // per-key arrays.
    if (key == Key::None || key == Key::Count) return;
    keyQueue_.push_back({key, down});
}

void InputState::QueuePointerMove(Vec2 position) {
    // Only the latest position counts; several moves between two frames become one delta in
    // BeginFrame.
    pointerQueued_ = position;
    pointerMoved_ = true;
}

void InputState::QueueScroll(float notches) {
    scrollQueued_ += notches;
}

void InputState::QueueTouch(int fingerId, TouchPhase phase, Vec2 position) {
    touchQueue_.push_back({fingerId, phase, position});
}

void InputState::ReleaseAll() {
    for (size_t i = 1; i < kKeys; ++i) {
        // Queued as ordinary events instead of clearing held_, so the next BeginFrame also reports
        // these keys as released.
        if (held_[i]) keyQueue_.push_back({static_cast<Key>(i), false});
    }
}

bool InputState::IsTypingKey(size_t i) {
    const Key key = static_cast<Key>(i);
    // Compares enum ranges, so F1 to F12 and Mouse0 to Mouse2 must each stay contiguous in Key.
    return !(key >= Key::F1 && key <= Key::F12) && !(key >= Key::Mouse0 && key <= Key::Mouse2);
}

void InputState::BeginFrame() {
    down_.fill(false);
    up_.fill(false);
    // A field destroyed while typing gives the keyboard back before its keys are read.
    if (keyboardOwner_ != 0 && !detail::LookupEntity(keyboardOwner_)) keyboardOwner_ = 0;
    typing_ = keyboardOwner_ != 0;
    // A key released last frame is no longer the typist's.
    for (size_t i = 0; i < kKeys; ++i)
        if (!held_[i]) swallowed_[i] = false;
    // Events that were held back last frame (a release that came with its press) go first.
    std::swap(deferred_, keyQueue_);
    // After the swap keyQueue_ holds the held-back events and deferred_ the new ones, so appending
    // keeps the order in which they came.
    keyQueue_.insert(keyQueue_.end(), deferred_.begin(), deferred_.end());
    deferred_.clear();
    for (size_t e = 0; e < keyQueue_.size(); ++e) {
        const KeyEvent& ev = keyQueue_[e];
        size_t i = Index(ev.key);
        if (ev.down) {
            if (up_[i]) {  // released and pressed again within one frame: press next frame
                deferred_.push_back(ev);
                continue;
            }
            // A repeated down event for a key already held gives no second press.
            if (!held_[i]) down_[i] = true;
            held_[i] = true;
            if (typing_ && IsTypingKey(i)) swallowed_[i] = true;
        } else {
            if (down_[i]) {  // pressed and released between two frames: release next frame
                deferred_.push_back(ev);
                continue;
            }
            // swallowed_ stays set here, so the release of a key pressed while typing is hidden
            // too; the next BeginFrame clears the mark.
            if (held_[i]) up_[i] = true;
            held_[i] = false;
        }
    }
    keyQueue_.clear();
    // Swapped, not copied: both buffers keep their room, so typing allocates nothing per frame.
    typed_.swap(textQueued_);
    textQueued_.clear();

    // Must run before pointer_ is overwritten: x going from 10 to 14 gives a delta of 4.
    pointerDelta_ = pointerMoved_ ? pointerQueued_ - pointer_ : Vec2{};
    if (pointerMoved_) pointer_ = pointerQueued_;
    pointerMoved_ = false;
    scroll_ = scrollQueued_;
    scrollQueued_ = 0;

    // Touches: ended ones leave, the rest become stationary unless this frame moves them.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    for (size_t e = 0; e < touchQueue_.size(); ++e) {
        const TouchEvent& ev = touchQueue_[e];
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.fingerId == ev.fingerId; });
        if (ev.phase == TouchPhase::Began || it == touches_.end()) {
            // A finger that begins again replaces its old entry, so a finger id is listed at most
            // once.
            if (it != touches_.end()) touches_.erase(it);
            touches_.push_back({ev.fingerId, ev.position, {}, TouchPhase::Began});
            continue;
        }
        // Moves within one frame add up: from 10 to 14 and then to 17 gives 4 + 3 = 7.
        it->deltaPosition = it->deltaPosition + (ev.position - it->position);
        it->position = ev.position;
        // A touch that began this frame keeps Began through later moves, so its start is not lost
        // to them; only an end or a cancel replaces it.
        if (it->phase != TouchPhase::Began)
            it->phase = ev.phase == TouchPhase::Stationary ? TouchPhase::Moved : ev.phase;
        else if (ev.phase == TouchPhase::Ended || ev.phase == TouchPhase::Canceled)
            it->phase = ev.phase;
    }
    touchQueue_.clear();
}

bool InputState::AnyKeyDown() const {
    // Mouse buttons are part of Key, so a click counts as well.
    for (size_t i = 0; i < kKeys; ++i)
        if (down_[i] && !Hidden(i)) return true;
    return false;
}

float InputState::GetAxis(std::string_view name) const {
    // Moving 30 pixels in one frame reads as 3.0.
    if (name == "Mouse X") return pointerDelta_.x * 0.1f;
    if (name == "Mouse Y") return pointerDelta_.y * 0.1f;
    if (name == "Mouse ScrollWheel") return scroll_ * 0.1f;
    return 0;
}

bool Input::GetKey(Key key) {
    return Engine::Current().InputData().GetKey(key);
}
bool Input::GetKeyDown(Key key) {
    return Engine::Current().InputData().GetKeyDown(key);
}
bool Input::GetKeyUp(Key key) {
    return Engine::Current().InputData().GetKeyUp(key);
}
float Input::GetAxis(std::string_view name) {
    return Engine::Current().InputData().GetAxis(name);
}
Vec2 Input::PointerPosition() {
    return Engine::Current().InputData().PointerPosition();
}
int Input::TouchCount() {
    return Engine::Current().InputData().TouchCount();
}
Touch Input::GetTouch(int index) {
    auto& input = Engine::Current().InputData();
    // An index out of range yields a default Touch (finger 0, phase Began), which looks like a
    // real one; compare with TouchCount first.
    return index >= 0 && index < input.TouchCount() ? input.GetTouch(index) : Touch{};
}

}  // namespace furrow
