/*
 * Reads, checks and stores the player's name, age and picture, and keeps name labels in step with
 * the store. ProfilePage copies the store into its fields when enabled; edits live in those fields
 * and in `avatar` until Save writes them back together. A save count shared by the whole process
 * links the page to the labels: Save raises it after writing, and a ProfileName compares it each
 * frame with the count it last drew. Name and age are cleaned or range-checked on reading as well
 * as on saving.
 */
#include "shell/profile.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/utf8.h"

namespace furrow {

namespace profile {

namespace {
// Starts at 1, so a label whose `shown_` is 0 differs from it and draws once even before the first
// save.
uint32_t& Saves() {
    static uint32_t saves = 1;
    return saves;
}
}  // namespace

std::string StoredName() {
    return utf8::Sanitize(Store().GetString(keys::kProfileName), kNameLimit);
}

int StoredAge() {
    const int age = Store().GetInt(keys::kProfileAge);
    // 0 can stand for "no age" only because kMinAge is above it.
    return age >= kMinAge && age <= kMaxAge ? age : 0;
}

bool ParseAge(std::string_view typed, int& age) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    if (typed.empty()) {
        age = 0;
        return true;
    }
    // from_chars stops at the first character it can't use, so comparing `end` with the end of the
    // text is what refuses "12a". A leading '+' or an overflowing number fails too, while " 42 "
    // has already been trimmed and passes. `age` is written only on success.
    int value = 0;
    auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    if (error != std::errc() || end != typed.data() + typed.size()) return false;
    if (value < kMinAge || value > kMaxAge) return false;
    age = value;
    return true;
}

// Builds the text character by character and holds a separator back until a character follows it,
// so no space ends the plate. "Old-tom 7" gives "OLD TOM": seven places are taken, and a space
// plus the 7 would make nine.
std::string PlateText(std::string_view name) {
    const std::string clean = utf8::Sanitize(name, kNameLimit);
    std::string out;
    size_t count = 0;
    bool space = false;
    for (size_t i = 0; i < clean.size() && count < 8;) {
        const unsigned char c = static_cast<unsigned char>(clean[i]);
        // Sequence length from the UTF-8 lead byte, which is right only for well-formed text;
        // hence the cleaning before the loop.
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string one = clean.substr(i, n);
        i += n;
        if (n == 1) {
            if (c == ' ' || c == '-' || c == '_') {
                // Separators before the first character are dropped, and a run of them counts as
                // one.
                space = !out.empty();
                continue;
            }
            // Other ASCII signs vanish without leaving a gap: "O'Neil" becomes "ONEIL".
            if (!std::isalnum(c)) continue;
            one[0] = static_cast<char>(std::toupper(c));
        } else if (c == 0xC3) {
            // Latin-1 small letters to capitals; letters past them stay as typed, and the
            // plate's font draws what it lacks as its placeholder.
            const unsigned char low = static_cast<unsigned char>(one[1]);
            // The second byte of a small letter lies 0x20 above its capital's: é is C3 A9, É is C3
            // 89. B7 is the division sign, which has no capital, and BF (ÿ) is left out because
            // its capital lies outside this block.
            if (low >= 0xA0 && low <= 0xBE && low != 0xB7) one[1] = static_cast<char>(low - 0x20);
        }
        if (space && count + 2 > 8) break;
        if (space) out += ' ', ++count;
        space = false;
        out += one;
        ++count;
    }
    return out.empty() ? "FURROW" : out;
}

uint32_t Revision() {
    return Saves();
}

void Saved() {
    ++Saves();
}

}  // namespace profile

void ProfilePage::OnEnable() {
    if (TextField* f = nameField.Get()) {
        f->characterLimit = profile::kNameLimit;
        f->SetText(profile::StoredName());
    }
    if (TextField* f = ageField.Get()) {
        const int age = profile::StoredAge();
        f->SetText(age ? std::to_string(age) : "");
    }
    avatar = Store().GetInt(keys::kProfileAvatar);
    ShowAvatar();
    if (Text* m = message.Get()) m->text = "";
}

void ProfilePage::OnDisable() {
    // A page left while typing opens again with no field taking the keyboard.
    for (const Ref<TextField>& f : {nameField, ageField})
        if (TextField* field = f.Get()) field->Blur();
}

TextField* ProfilePage::Focused() const {
    for (const Ref<TextField>& f : {nameField, ageField})
        if (TextField* field = f.Get(); field && field->IsFocused()) return field;
    return nullptr;
}

void ProfilePage::TypeKey(const std::string& key) {
    TextField* f = Focused();
    if (!f) f = nameField.Get();
    if (f) f->Type(key);
}

void ProfilePage::Backspace() {
    TextField* f = Focused();
    if (!f) f = nameField.Get();
    if (f) f->Backspace();
}

void ProfilePage::ShowAvatar() {
    const int count = static_cast<int>(avatars.size());
    // A stored picture past the list shows the first.
    if (avatar < 0 || avatar >= count) avatar = 0;
    for (int i = 0; i < count; ++i)
        if (SceneObject* o = avatars[static_cast<size_t>(i)].Get()) o->SetActive(i == avatar);
}

void ProfilePage::NextAvatar() {
    if (avatars.empty()) return;
    avatar = (avatar + 1) % static_cast<int>(avatars.size());
    ShowAvatar();
}

void ProfilePage::PrevAvatar() {
    if (avatars.empty()) return;
    const int count = static_cast<int>(avatars.size());
    // Adding `count` keeps the dividend from going negative: from picture 0 of 4, (0 + 4 - 1) % 4
    // is 3.
    avatar = (avatar + count - 1) % count;
    ShowAvatar();
}

void ProfilePage::Save() {
    int age = 0;
    const std::string typedAge = ageField.Get() ? ageField->Value() : "";
    // Checked before the first write, so a refused age leaves the name and picture in the store
    // untouched as well.
    if (!profile::ParseAge(typedAge, age)) {
        if (Text* m = message.Get()) m->text = "The age must be a number from 1 to 120: not saved.";
        return;
    }
    std::string name = nameField.Get() ? utf8::Sanitize(nameField->Value(), profile::kNameLimit)
                                       : profile::StoredName();
    // Spaces at either end are not part of a name.
    name.erase(0, name.find_first_not_of(' '));
    // For a name of spaces only, the erase above has emptied it; here npos + 1 wraps to 0, which
    // is valid on an empty string. The name is then stored empty and labels show their fallback.
    name.erase(name.find_last_not_of(' ') + 1);
    Store().SetString(keys::kProfileName, name);
    if (age)
        Store().SetInt(keys::kProfileAge, age);
    else
        Store().DeleteKey(keys::kProfileAge);
    Store().SetInt(keys::kProfileAvatar, avatar);
    Store().Flush();
    // Raised only after the store holds the new name, because labels read the store as soon as
    // they see the count change.
    profile::Saved();
    if (TextField* f = nameField.Get()) f->SetText(name);
    if (Text* m = message.Get()) m->text = "Saved.";
}

void ProfilePage::Register() {
    RegisterType<ProfilePage>("ProfilePage")
        .Field("nameField", &ProfilePage::nameField)
        .Field("ageField", &ProfilePage::ageField)
        .Field("message", &ProfilePage::message)
        .Field("avatars", &ProfilePage::avatars)
        .Field("avatar", &ProfilePage::avatar)
        .Op("Save", &ProfilePage::Save)
        .Op("NextAvatar", &ProfilePage::NextAvatar)
        .Op("PrevAvatar", &ProfilePage::PrevAvatar)
        .Op("TypeKey", &ProfilePage::TypeKey)
        .Op("Backspace", &ProfilePage::Backspace);
}

void ProfileName::OnStart() {
    shown_ = 0;
    OnFrame();
}

void ProfileName::OnFrame() {
    if (shown_ == profile::Revision()) return;
    shown_ = profile::Revision();
    const std::string name = profile::StoredName();
    if (Text* t = label.Get()) t->text = prefix + (name.empty() ? fallback : name);
}

void ProfileName::Register() {
    RegisterType<ProfileName>("ProfileName")
        .Field("label", &ProfileName::label)
        .Field("prefix", &ProfileName::prefix)
        .Field("fallback", &ProfileName::fallback);
}

}  // namespace furrow
