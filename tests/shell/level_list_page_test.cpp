// The garage's level list on the real content: its pages turned by keys, wheel, swipe and
// buttons, each level's results, the lock beside the number, the haul type in the title, and an
// entry for every level of the level scene's groups.
#include "shell/level_list_page.h"
#include <algorithm>

#include "core/engine.h"
#include "core/input.h"
#include "core/ui.h"
#include "shell/level_loading.h"
#include "shell/level_select.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

class LevelListPageTest : public ShellTest {
protected:
    LevelListPage* Open(int levelType, int open) {
        Start("Garage", "none", 1920, 1080);
        E().Store().SetInt("LevelType", levelType);
        E().Store().SetInt("TruckLevelNum", open);
        E().Store().SetInt("Star1", 3);
        E().Store().SetInt("Star6", 2);
        E().Store().SetFloat("BestTime6", 65.4f);
        At("Canvas/LevelList")->SetActive(true);
        Frames(2);
        return At("Canvas/LevelList")->GetComponent<LevelListPage>();
    }
    std::string Shown() {  // the numbers of the levels on show
        std::string s;
        for (int i = 0; i < 10; ++i)
            if (Active("Canvas/LevelList/Level" + std::to_string(i)))
                s += std::to_string(i + 1) + " ";
        return s;
    }
    std::string Label(const std::string& path) { return At(path)->GetComponent<Text>()->text; }
    int Lit(int level) {  // stars drawn as earned
        int n = 0;
        for (int s = 0; s < 3; ++s) {
            auto path = "Canvas/LevelList/Level" + std::to_string(level) + "/Stars/Star" +
                        std::to_string(s);
            n += At(path)->GetComponent<Image>()->color.a > 0.9f;
        }
        return n;
    }
    void Key(Key key) {
        E().InputData().QueueKey(key, true);
        Frames(1);
        E().InputData().QueueKey(key, false);
        Frames(1);
    }
    void Swipe(float fromX, float toX) {
        E().InputData().QueueTouch(0, TouchPhase::Began, {fromX, 540});
        Frames(1);
        E().InputData().QueueTouch(0, TouchPhase::Moved, {toX, 545});
        Frames(1);
        E().InputData().QueueTouch(0, TouchPhase::Ended, {toX, 545});
        Frames(1);
    }
};

TEST_F(LevelListPageTest, PagesTurnByKeysWheelSwipeAndButtons) {
    LevelListPage* list = Open(0, 2);
    EXPECT_EQ(Shown(), "1 2 3 4 5 ");
    EXPECT_EQ(Label("Canvas/LevelList/Page"), "1 / 2");
    EXPECT_FALSE(At("Canvas/LevelList/Previous")->GetComponent<Button>()->interactable);
    Key(Key::Right);
    EXPECT_EQ(Shown(), "6 7 8 9 10 ");
    EXPECT_EQ(Label("Canvas/LevelList/Page"), "2 / 2");
    EXPECT_FALSE(At("Canvas/LevelList/Next")->GetComponent<Button>()->interactable);
    Key(Key::Right);  // the last page stays
    EXPECT_EQ(list->Page(), 1);
    Key(Key::Left);
    EXPECT_EQ(Shown(), "1 2 3 4 5 ");
    E().InputData().QueueScroll(-1);
    Frames(1);
    EXPECT_EQ(list->Page(), 1);
    E().InputData().QueueScroll(1);
    Frames(1);
    EXPECT_EQ(list->Page(), 0);
    Swipe(1500, 1100);  // a finger pulled to the left brings the next page
    EXPECT_EQ(list->Page(), 1);
    Swipe(1100, 1160);  // too short to count
    EXPECT_EQ(list->Page(), 1);
    Swipe(900, 1400);
    EXPECT_EQ(list->Page(), 0);
    At("Canvas/LevelList/Next")->GetComponent<Button>()->Click();
    EXPECT_EQ(Shown(), "6 7 8 9 10 ");
    // A level on the second page is chosen as on the first.
    Open(0, 10);
    EXPECT_EQ(Shown(), "6 7 8 9 10 ");
    At("Canvas/LevelList/Level8")->GetComponent<Button>()->Click();
    EXPECT_EQ(E().Store().GetInt("TruckLevelID"), 8);
}

TEST_F(LevelListPageTest, ResultsLocksAndTitle) {
    Open(1, 7);  // seven open: the list opens on the newest, level 7
    EXPECT_EQ(Shown(), "6 7 8 9 10 ");
    EXPECT_EQ(Label("Canvas/LevelList/Title"), "Choose a level - without trailer");
    EXPECT_EQ(Lit(6), 2);
    EXPECT_EQ(Lit(7), 0);
    EXPECT_EQ(Label("Canvas/LevelList/Level6/Best"), "Best 1:05");
    EXPECT_EQ(Label("Canvas/LevelList/Level7/Best"), "");
    // Level 8 is locked: its lock shows and leaves the number in sight.
    EXPECT_TRUE(Active("Canvas/LevelList/Level7/Lock"));
    EXPECT_FALSE(Active("Canvas/LevelList/Level6/Lock"));
    const Rect lock = ui::ScreenRect(*At("Canvas/LevelList/Level7/Lock"));
    const Rect number = ui::ScreenRect(*At("Canvas/LevelList/Level7/Number"));
    EXPECT_GE(number.y, lock.y + lock.height - 0.5f);
    EXPECT_EQ(Label("Canvas/LevelList/Level7/Number"), "8");
    Key(Key::Left);
    EXPECT_EQ(Lit(1), 3);

    // The other haul type, chosen when the list opens again.
    E().Store().SetInt("LevelType", 0);
    At("Canvas/LevelList")->SetActive(false);
    At("Canvas/LevelList")->SetActive(true);
    Frames(1);
    EXPECT_EQ(Label("Canvas/LevelList/Title"), "Choose a level - with trailer");
}

TEST(LevelListPageText, BestTimeAndTitle) {
    EXPECT_EQ(LevelListPage::BestText(0), "");
    EXPECT_EQ(LevelListPage::BestText(-3), "");
    EXPECT_EQ(LevelListPage::BestText(std::nanf("")), "");
    EXPECT_EQ(LevelListPage::BestText(59.6f), "Best 1:00");
    EXPECT_EQ(LevelListPage::BestText(1e9f), "Best 99:59");
    EXPECT_EQ(LevelListPage::TitleFor(7), "Choose a level - with trailer");  // plays with a trailer
}

// The list has a button for every level of the longest group of the level scene, and no more.
TEST_F(LevelListPageTest, AnEntryForEveryLevelOfTheContent) {
    Start("MainLevel");
    size_t longest = 0, groups = 0;
    for (Transform* root : E().ActiveScene().Roots())
        if (auto* loader = root->Object().GetComponent<LevelLoader>()) {
            longest = std::max(longest, loader->Levels.size());
            ++groups;
        }
    ASSERT_EQ(groups, 2u);
    Start("Garage");
    const auto* list = At("Canvas/LevelList")->GetComponent<LevelListPage>();
    const auto* select = At("Canvas/LevelList")->GetComponent<LevelSelect>();
    EXPECT_EQ(list->entries.size(), longest);
    EXPECT_EQ(select->Locks.size(), longest);
    EXPECT_EQ(select->AdButtons.size(), longest);
}

}  // namespace
}  // namespace furrow::test
