// Typed text: kept valid UTF-8, limited by characters, from the keyboard and on-screen keys.
#include "core/text_field.h"

#include <gtest/gtest.h>

#include <string>

#include "core/input.h"
#include "core/utf8.h"
#include "tests/core/core_test_support.h"

namespace furrow::test {
namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Utf8, SanitizeKeepsValidTextAndCutsAtCharacters) {
    struct Case {
        const char* what;
        std::string in;
        size_t limit;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "Anna", 20, "Anna"},
        {"two-byte letters count once", Repeat("\xC3\xA9", 25), 20, Repeat("\xC3\xA9", 20)},
        {"four-byte emoji at the limit", Repeat("a", 19) + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 20,
         Repeat("a", 19) + "\xF0\x9F\x98\x80"},
        {"CJK kept", "\xE6\x97\xA5\xE6\x9C\xAC", 20, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"stray bytes",
         "\xFF\xFE"
         "AB",
         20,
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "AB"},
        {"cut-off sequence at the end", "Zo\xC3", 20, "Zo\xEF\xBF\xBD"},
        {"cut-off sequence before ASCII",
         "\xE2\x82"
         "A",
         20,
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "A"},
        {"overlong slash", "\xC0\xAF", 20, "\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", 20, "\xEF\xBF\xBD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 20, "\xEF\xBF\xBD"},
        {"control characters dropped",
         std::string("a\nb\tc\x7F"
                     "d\0e",
                     9),
         20, "abcde"},
        {"limit 0", "abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = utf8::Sanitize(c.in, c.limit);
        EXPECT_EQ(out, c.out);
        EXPECT_LE(utf8::Length(out), c.limit);
        EXPECT_EQ(utf8::Sanitize(out, c.limit), out);  // what comes out is clean already
    }
    std::string s = "a\xC3\xA9\xF0\x9F\x98\x80";
    utf8::PopBack(s);
    EXPECT_EQ(s, "a\xC3\xA9");
    utf8::PopBack(s);
    EXPECT_EQ(s, "a");
}

class TextFieldTest : public ::testing::Test {
protected:
    TextFieldTest() : engine(MakeEngine(content)) {
        SceneObject* o = engine->CreateObject("Name");
        shown = o->AddComponent<Text>();
        field = o->AddComponent<TextField>();
        field->textComponent = Ref<Text>(shown);
        field->placeholder = "Your name";
        field->characterLimit = 5;
    }
    ContentDir content;
    std::unique_ptr<Engine> engine;
    Text* shown = nullptr;
    TextField* field = nullptr;
};

TEST_F(TextFieldTest, KeysAndTypingStayWithinTheLimitAndShowACaret) {
    field->Refresh();
    EXPECT_EQ(shown->text, "Your name");
    field->Focus();
    EXPECT_EQ(shown->text, "|");
    field->Type("Zo\xC3\xAB");
    field->Type("\xE6\x97\xA5\xE6\x9C\xAC\xE6\x9C\xAC");  // room for two more characters
    EXPECT_EQ(field->text, "Zo\xC3\xAB\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(shown->text, "Zo\xC3\xAB\xE6\x97\xA5\xE6\x9C\xAC|");
    field->Backspace();  // the whole character, never half of it
    field->Backspace();
    EXPECT_EQ(field->text, "Zo\xC3\xAB");

    // The keyboard reaches only the focused field, through its owner's call each frame.
    InputState input;
    input.QueueText("ra!");
    input.QueueKey(Key::Backspace, true);
    input.BeginFrame();
    field->ProcessKeyboard(input);
    EXPECT_EQ(field->text, "Zo\xC3\xABr");  // typed up to the limit first, then the key
    input.QueueKey(Key::Backspace, false);
    input.QueueKey(Key::Return, true);
    input.BeginFrame();
    EXPECT_EQ(input.TypedText(), "");
    field->ProcessKeyboard(input);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(shown->text, "Zo\xC3\xABr");
    input.QueueText("x");
    input.BeginFrame();
    field->ProcessKeyboard(input);  // no longer focused
    EXPECT_EQ(field->text, "Zo\xC3\xABr");

    // Digits only; a field that is switched off takes nothing.
    field->digitsOnly = true;
    field->Clear();
    field->Type("-4a2");
    EXPECT_EQ(field->text, "42");
    field->Object().SetActive(false);
    field->Type("1");
    field->Backspace();
    EXPECT_EQ(field->text, "42");
}

TEST_F(TextFieldTest, FocusMovesFromFieldToField) {
    auto* other = engine->CreateObject("Age")->AddComponent<TextField>();
    field->Focus();
    other->Focus();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(other->IsFocused());
}

// While a field holds the keyboard the keys it types with reach no key binding (a developer's H
// would wipe the store, W would drive); the F keys and the mouse buttons still do. A key pressed
// while typing stays hidden until it is released, also after the field lets go.
TEST_F(TextFieldTest, TheFocusedFieldKeepsItsKeysFromEveryBinding) {
    InputState& input = engine->InputData();
    auto press = [&](Key key, const char* text) {
        input.QueueKey(key, true);
        if (text) input.QueueText(text);
        engine->RunFrame(1.0f / 60);
    };
    field->Focus();
    press(Key::H, "h");
    press(Key::F12, nullptr);
    press(Key::Mouse0, nullptr);
    EXPECT_EQ(field->text, "h");
    EXPECT_FALSE(input.GetKey(Key::H));
    EXPECT_FALSE(input.AnyKeyDown() && !input.GetKeyDown(Key::Mouse0));
    EXPECT_TRUE(input.GetKey(Key::F12));
    EXPECT_TRUE(input.GetKeyDown(Key::Mouse0));
    press(Key::W, "w");
    EXPECT_FALSE(input.GetKeyDown(Key::W));
    EXPECT_EQ(field->text, "hw");
    // Escape ends the typing and is the field's alone; H and W are still held.
    press(Key::Escape, nullptr);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(input.GetKeyDown(Key::Escape));
    engine->RunFrame(1.0f / 60);
    EXPECT_FALSE(input.IsTyping());
    EXPECT_FALSE(input.GetKey(Key::H));
    EXPECT_FALSE(input.GetKey(Key::W));
    input.QueueKey(Key::H, false);
    engine->RunFrame(1.0f / 60);
    EXPECT_FALSE(input.GetKeyUp(Key::H));
    press(Key::H, "h");
    EXPECT_TRUE(input.GetKeyDown(Key::H));
    EXPECT_EQ(field->text, "hw");
    input.ReleaseAll();
    engine->RunFrame(1.0f / 60);

    // A field that goes away, or is switched off, while it holds the keyboard gives it back.
    auto* other = engine->CreateObject("Age")->AddComponent<TextField>();
    other->Focus();
    other->Object().SetActive(false);
    engine->RunFrame(1.0f / 60);
    EXPECT_EQ(input.KeyboardOwner(), 0u);
    field->Focus();
    engine->DestroyNow(&field->Object());
    press(Key::E, "e");
    EXPECT_TRUE(input.GetKeyDown(Key::E));
}

}  // namespace
}  // namespace furrow::test
