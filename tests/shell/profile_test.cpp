// The garage's profile page on the real garage scene and a real store: what a player types, what
// is refused, what survives a restart, and where the name shows.
#include "shell/profile.h"

#include "core/store_keys.h"
#include "core/text_field.h"
#include "core/ui.h"
#include "shell/number_plate.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

class ProfileTest : public ShellTest {
protected:
    void Open() {
        Start("Garage");
        Frames(2);
        ASSERT_TRUE(Click("Canvas/MainPanel/Profile"));
        Frames(1);
        page = At("Canvas/ProfilePanel")->GetComponent<ProfilePage>();
        name = At("Canvas/ProfilePanel/NameField")->GetComponent<TextField>();
        age = At("Canvas/ProfilePanel/AgeField")->GetComponent<TextField>();
        ASSERT_TRUE(page && name && age && page->IsActiveAndEnabled());
    }
    bool Click(const std::string& path) {
        SceneObject* o = At(path);
        Button* b = o ? o->GetComponent<Button>() : nullptr;
        return b && b->Click();
    }
    // Types into a field as a player does: a tap on it, then the keyboard.
    void Enter(const char* path, const std::string& text) {
        ASSERT_TRUE(Click(path));
        TextField* f = At(path)->GetComponent<TextField>();
        f->Clear();
        E().InputData().QueueText(text);
        Frames(1);
    }
    std::string Message() { return At("Canvas/ProfilePanel/Message")->GetComponent<Text>()->text; }
    std::string Driver() { return At("Canvas/MainPanel/Driver")->GetComponent<Text>()->text; }

    ProfilePage* page = nullptr;
    TextField* name = nullptr;
    TextField* age = nullptr;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Names of any length and bytes are kept as valid UTF-8 of at most 20 characters; an age outside
// 1-120 is refused with a message and stores nothing.
TEST_F(ProfileTest, NamesAndAgesAsTyped) {
    Open();
    struct Case {
        const char* what;
        std::string name, age;
        bool saved;
        std::string storedName;
        int storedAge;  // 0: no age stored
    };
    const Case cases[] = {
        {"plain", "Anna", "42", true, "Anna", 42},
        {"spaces at the ends, no age", "  Anna Berg ", "", true, "Anna Berg", 0},
        {"long, two-byte letters", Repeat("\xC3\xA9", 500), "1", true, Repeat("\xC3\xA9", 20), 1},
        {"emoji at the limit", Repeat("a", 19) + Repeat("\xF0\x9F\x9A\x9C", 3), "120", true,
         Repeat("a", 19) + "\xF0\x9F\x9A\x9C", 120},
        {"stray bytes and a line break", "\xFFZo\xC3\n", "7", true, "\xEF\xBF\xBDZo\xEF\xBF\xBD",
         7},
        {"age 0", "Bo", "0", false, "", 0},
        {"age 121", "Bo", "121", false, "", 0},
        {"age 999", "Bo", "999", false, "", 0},
        {"letters in the age are not taken", "Bo", "x5y", true, "Bo", 5},
    };
    std::string lastName;
    int lastAge = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter("Canvas/ProfilePanel/NameField", c.name);
        Enter("Canvas/ProfilePanel/AgeField", c.age);
        ASSERT_TRUE(Click("Canvas/ProfilePanel/Save"));
        if (c.saved) {
            lastName = c.storedName;
            lastAge = c.storedAge;
            EXPECT_EQ(Message(), "Saved.");
        } else {
            EXPECT_NE(Message().find("1 to 120"), std::string::npos) << Message();
            EXPECT_EQ(age->text, c.age);  // what was typed stays to be corrected
        }
        EXPECT_EQ(E().Store().GetString(keys::kProfileName), lastName);
        EXPECT_EQ(E().Store().GetInt(keys::kProfileAge), lastAge);
        EXPECT_EQ(E().Store().HasKey(keys::kProfileAge), lastAge != 0);
    }
}

// The profile survives a restart (the store reopened from its file) and shows on the main panel,
// on the tractor's plates and on the level's success panel.
TEST_F(ProfileTest, SurvivesARestartAndShowsWhereTheNameDoes) {
    Open();
    EXPECT_EQ(Driver(), "Driver: Driver");
    Enter("Canvas/ProfilePanel/NameField", "Zo\xC3\xAB Berg");
    Enter("Canvas/ProfilePanel/AgeField", "33");
    ASSERT_TRUE(Click("Canvas/ProfilePanel/NextAvatar"));
    ASSERT_TRUE(Click("Canvas/ProfilePanel/NextAvatar"));
    ASSERT_TRUE(Click("Canvas/ProfilePanel/Save"));
    ASSERT_TRUE(Click("Canvas/ProfilePanel/Back"));
    Frames(1);
    EXPECT_EQ(Driver(), "Driver: Zo\xC3\xAB Berg");
    EXPECT_EQ(E().FindObjectOfType<NumberPlate>()->plateText, "ZO\xC3\x8B BERG");
    ASSERT_TRUE(Click("Canvas/MainPanel/Profile"));
    Frames(1);
    EXPECT_FALSE(age->IsFocused());  // left while typing: no field keeps the keyboard

    game_.reset();  // as the game closes; the next Start opens the same file
    Open();
    EXPECT_EQ(name->text, "Zo\xC3\xAB Berg");
    EXPECT_EQ(age->text, "33");
    EXPECT_EQ(page->avatar, 2);
    EXPECT_TRUE(Active("Canvas/ProfilePanel/Avatar/Beanie"));
    EXPECT_FALSE(Active("Canvas/ProfilePanel/Avatar/Farmer"));
    EXPECT_EQ(Driver(), "Driver: Zo\xC3\xAB Berg");

    E().LoadSceneNow("MainLevel");
    Frames(2);
    At("HUD/Finish")->SetActive(true);  // as a pass shows it
    Frames(1);
    EXPECT_EQ(At("HUD/Finish/Driver")->GetComponent<Text>()->text, "Driver: Zo\xC3\xAB Berg");
    EXPECT_EQ(E().FindObjectOfType<NumberPlate>()->plateText, "ZO\xC3\x8B BERG");
}

// In developer mode H deletes the saved data and E adds coins; a name typed with those letters
// does neither, and once Return ends the typing the keys are the developer's again.
TEST_F(ProfileTest, TypingANameInDeveloperModeKeepsTheStoreAndTheCoins) {
    Open();
    E().SetDeveloperMode(true);
    const int coins = E().Store().GetInt(keys::kCoins);
    ASSERT_GT(coins, 0);
    ASSERT_TRUE(Click("Canvas/ProfilePanel/NameField"));
    // As the window gives a key: its press with the text it typed, its release a frame later.
    auto typeKey = [&](Key key, const char* text) {
        E().InputData().QueueKey(key, true);
        if (text) E().InputData().QueueText(text);
        Frames(1);
        E().InputData().QueueKey(key, false);
        Frames(1);
    };
    for (const char* letter : {"h", "e", "h", "e"}) typeKey(KeyFromName(letter), letter);
    EXPECT_EQ(name->text, "hehe");
    EXPECT_EQ(E().Store().GetInt(keys::kCoins), coins);
    typeKey(Key::Return, nullptr);
    EXPECT_FALSE(name->IsFocused());
    EXPECT_TRUE(Active("Canvas/ProfilePanel"));
    ASSERT_TRUE(Click("Canvas/ProfilePanel/Save"));
    EXPECT_EQ(E().Store().GetString(keys::kProfileName), "hehe");
    typeKey(Key::E, nullptr);
    EXPECT_EQ(E().Store().GetInt(keys::kCoins), coins + 14000);
    typeKey(Key::H, nullptr);
    EXPECT_FALSE(E().Store().HasKey(keys::kProfileName));
}

// Values stored by something else (a damaged row, `furrow prefs set`) are read back within what
// the page can show.
TEST_F(ProfileTest, StoredValuesOutOfRangeAreReadBackSafely) {
    Start("Garage");
    E().Store().SetString(keys::kProfileName, Repeat("\xE6\x97\xA5", 40) + "\xE6");
    E().Store().SetInt(keys::kProfileAge, 500);
    E().Store().SetInt(keys::kProfileAvatar, 99);
    Frames(1);
    ASSERT_TRUE(Click("Canvas/MainPanel/Profile"));
    Frames(1);
    TextField* n = At("Canvas/ProfilePanel/NameField")->GetComponent<TextField>();
    EXPECT_EQ(n->text, Repeat("\xE6\x97\xA5", 20));
    EXPECT_EQ(At("Canvas/ProfilePanel/AgeField")->GetComponent<TextField>()->text, "");
    EXPECT_EQ(At("Canvas/ProfilePanel")->GetComponent<ProfilePage>()->avatar, 0);
    EXPECT_TRUE(Active("Canvas/ProfilePanel/Avatar/Farmer"));
}

TEST(ProfileText, PlatesAndAges) {
    struct Plate {
        std::string name, plate;
    };
    const Plate plates[] = {
        {"", "FURROW"},
        {"!!!", "FURROW"},
        {"anna", "ANNA"},
        {"Anna-Lena Berg", "ANNA LEN"},
        {"  jo   bo  ", "JO BO"},
        {"\xC3\xA9mile", "\xC3\x89MILE"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"abcdefghijk", "ABCDEFGH"},
        {"\xFF", "\xEF\xBF\xBD"},
    };
    for (const Plate& p : plates) EXPECT_EQ(profile::PlateText(p.name), p.plate) << p.name;
    struct Age {
        const char* typed;
        bool ok;
        int age;
    };
    const Age ages[] = {{"", true, 0},      {" 7 ", true, 7}, {"1", true, 1},
                        {"120", true, 120}, {"0", false, 0},  {"121", false, 0},
                        {"-5", false, 0},   {"5a", false, 0}, {"99999999999", false, 0}};
    for (const Age& a : ages) {
        int age = -1;
        EXPECT_EQ(profile::ParseAge(a.typed, age), a.ok) << a.typed;
        if (a.ok) {
            EXPECT_EQ(age, a.age) << a.typed;
        }
    }
}

}  // namespace
}  // namespace furrow::test
