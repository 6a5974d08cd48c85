// TextField: a line of text the player types, by keyboard or with on-screen keys.
//
// The field shows itself through `textComponent` (its text, a caret while focused, or
// `placeholder` when empty). Text is kept valid UTF-8 of at most `characterLimit` characters
// (code points, never bytes), with no control characters; with `digitsOnly` only 0-9 go in. One
// field is focused at a time: Focus blurs every other field. The focused field holds the
// engine's keyboard: each frame, just after input, it takes the typed text, Backspace, and Return
// or Escape to finish, and those keys reach no key binding meanwhile (InputState). On-screen keys
// call Type and Backspace. onValueChanged fires (with the text) after
// each change by the player, never after SetText.
#pragma once
#include <string>
#include <string_view>

#include "core/ui.h"

namespace furrow {

class InputState;

class TextField : public Selectable {
public:
    std::string text;
    std::string placeholder;
    int characterLimit = 20;
    bool digitsOnly = false;
    Ref<Text> textComponent;
    UIBindings onValueChanged;
    UIBindings onEndEdit;

    const std::string& Value() const { return text; }
    // Replaces the text, cleaned and cut to the limit, without notifying.
    void SetText(std::string_view value);
    // What the player does: appends `typed` as far as the limit allows / removes the last
    // character. Nothing when the field is not usable.
    void Type(const std::string& typed);
    void Backspace();
    void Clear();
    void Focus();
    void Blur();
    bool IsFocused() const { return focused_; }
    // Applies this frame's keyboard to the focused field.
    void ProcessKeyboard(const InputState& input);
    // Once a frame, after InputState::BeginFrame: the field holding the keyboard processes it; a
    // holder that was destroyed, switched off or made not interactable lets it go.
    static void RunKeyboard(InputState& input);
    // Writes what the field shows into textComponent.
    void Refresh();

private:
    void Changed();
    bool focused_ = false;
};

namespace ui {
void RegisterTextField();
}

}  // namespace furrow
