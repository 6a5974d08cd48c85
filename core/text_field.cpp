#include "core/text_field.h"

#include <algorithm>

#include "core/engine.h"
#include "core/input.h"
#include "core/utf8.h"

namespace furrow {

namespace {
size_t Limit(int characterLimit) {
    return static_cast<size_t>(std::max(characterLimit, 0));
}
}  // namespace

void TextField::SetText(std::string_view value) {
    text = utf8::Sanitize(value, Limit(characterLimit));
    if (digitsOnly) std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
    Refresh();
}

void TextField::Type(const std::string& typed) {
    if (!IsUsable()) return;
    const size_t room = Limit(characterLimit) - std::min(Limit(characterLimit), utf8::Length(text));
    std::string add = utf8::Sanitize(typed, room);
    if (digitsOnly) std::erase_if(add, [](char c) { return c < '0' || c > '9'; });
    if (add.empty()) return;
    text += add;
    Changed();
}

void TextField::Backspace() {
    if (!IsUsable() || text.empty()) return;
    utf8::PopBack(text);
    Changed();
}

void TextField::Clear() {
    if (!IsUsable() || text.empty()) return;
    text.clear();
    Changed();
}

void TextField::Focus() {
    if (!IsUsable()) return;
    for (TextField* other : Engine::Current().FindObjectsOfType<TextField>(true))
        if (other != this && other->focused_) other->Blur();
    focused_ = true;
    Engine::Current().InputData().SetKeyboardOwner(Id());
    Refresh();
}

void TextField::Blur() {
    if (!focused_) return;
    focused_ = false;
    if (Engine::HasCurrent()) {
        InputState& input = Engine::Current().InputData();
        if (input.KeyboardOwner() == Id()) input.SetKeyboardOwner(0);
    }
    Refresh();
    InvokeAll(onEndEdit, OpArg(text));
}

void TextField::ProcessKeyboard(const InputState& input) {
    if (!focused_) return;
    if (!IsUsable()) {
        Blur();
        return;
    }
    if (!input.TypedText().empty()) Type(input.TypedText());
    if (input.GetTypingKeyDown(Key::Backspace)) Backspace();
    // Escape ends the typing only: the panel behind stays until the next press.
    if (input.GetTypingKeyDown(Key::Return) || input.GetTypingKeyDown(Key::Escape)) Blur();
}

void TextField::RunKeyboard(InputState& input) {
    if (input.KeyboardOwner() == 0) return;
    auto* field = dynamic_cast<TextField*>(detail::LookupEntity(input.KeyboardOwner()));
    if (!field || !field->focused_) {
        input.SetKeyboardOwner(0);
        return;
    }
    field->ProcessKeyboard(input);
}

void TextField::Refresh() {
    Text* shown = textComponent.Get();
    if (!shown) return;
    if (text.empty() && !focused_)
        shown->text = placeholder;
    else
        shown->text = focused_ ? text + "|" : text;
}

void TextField::Changed() {
    Refresh();
    InvokeAll(onValueChanged, OpArg(text));
}

namespace ui {
void RegisterTextField() {
    RegisterType<TextField, Selectable>("TextField")
        .Field("text", &TextField::text)
        .Field("placeholder", &TextField::placeholder)
        .Field("characterLimit", &TextField::characterLimit)
        .Field("digitsOnly", &TextField::digitsOnly)
        .Field("textComponent", &TextField::textComponent)
        .Field("onValueChanged", &TextField::onValueChanged)
        .Field("onEndEdit", &TextField::onEndEdit)
        .Op("Type", &TextField::Type)
        .Op("Backspace", &TextField::Backspace)
        .Op("Clear", &TextField::Clear)
        .Op("Focus", &TextField::Focus)
        .Op("Blur", &TextField::Blur);
}
}  // namespace ui

}  // namespace furrow
