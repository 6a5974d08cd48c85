// The player's profile page and the labels that show the player's name.
//
// ProfilePage (on the garage's profile panel): when the panel opens it fills its fields from the
// store; the player types a name (keyboard or the page's on-screen keys, which call TypeKey and
// Backspace for the focused field), an age, and picks one of `avatars` (pictures built from the
// UI's own shapes) with PrevAvatar / NextAvatar. Save checks the age (a whole number 1 to 120, or
// left empty) and stores the three values and flushes, or refuses with a sentence in `message`
// and stores nothing; what was typed stays in the fields either way.
//
// ProfileName writes the stored name (or `fallback` when none) after `prefix` into `label` when
// it starts and again whenever a profile is saved.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/script.h"
#include "core/text_field.h"

namespace furrow {

namespace profile {
inline constexpr int kNameLimit = 20;  // characters, not bytes
inline constexpr int kMinAge = 1;
inline constexpr int kMaxAge = 120;

// The stored name, cleaned (a stored value from elsewhere may be any bytes, of any length).
std::string StoredName();
// The stored age, or 0 when none or out of range.
int StoredAge();
// An age as the player typed it: true with `age` for a whole number 1 to 120, or for nothing
// typed (age 0).
bool ParseAge(std::string_view typed, int& age);
// What a number plate shows for a name: upper case, letters, digits and single spaces, at most
// 8 characters; "FURROW" for a name with none of those.
std::string PlateText(std::string_view name);
// Counts the saves of a profile in this process: a reader that shows the name redraws when it
// changed.
uint32_t Revision();
// Called after a profile was stored.
void Saved();
}  // namespace profile

class ProfilePage : public Script {
public:
    Ref<TextField> nameField;
    Ref<TextField> ageField;
    Ref<Text> message;
    std::vector<Ref<SceneObject>> avatars;
    int avatar = 0;  // the picture shown

    void OnEnable() override;
    void OnDisable() override;

    void Save();
    void NextAvatar();
    void PrevAvatar();
    // On-screen keys: into the focused field (the name when none is).
    void TypeKey(const std::string& key);
    void Backspace();

    static void Register();

private:
    TextField* Focused() const;
    void ShowAvatar();
};

class ProfileName : public Script {
public:
    Ref<Text> label;
    std::string prefix;
    std::string fallback = "Driver";

    void OnStart() override;
    void OnFrame() override;

    static void Register();

private:
    uint32_t shown_ = 0;
};

}  // namespace furrow
