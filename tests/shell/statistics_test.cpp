#include <climits>

#include "core/engine.h"
#include "core/ui.h"
#include "shell/statistics.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

// The garage's statistics panel, opened on a store seeded by the test.
class StatisticsTest : public ShellTest {
protected:
    std::string Label(const char* row) {
        return At(std::string("Canvas/StatisticsPanel/") + row + "/Value")
            ->GetComponent<Text>()
            ->text;
    }
    Slider* Bar() { return At("Canvas/StatisticsPanel/Experience/Bar")->GetComponent<Slider>(); }
    void Open() {
        At("Canvas/StatisticsPanel")->SetActive(true);
        Frames(1);
    }
    void Close() {
        At("Canvas/StatisticsPanel")->SetActive(false);
        Frames(1);
    }
};

TEST_F(StatisticsTest, LabelsShowTheSeededStore) {
    struct Case {
        const char* name;
        int passed, failed, opened, collisions, coins, xp;
        const char* money;
        const char* xpText;
        float bar;  // of its maximum
    } cases[] = {
        {"empty", 0, 0, 0, 0, 0, 0, "0 $", "0", 0},
        {"played", 12, 3, 5, 41, 1400, 2500, "1400 $", "2500", 0.25f},
        {"past the bar", 1, 0, 1, 0, INT_MAX, 25000, "2147483647 $", "25000",
         1},                                                  // the text keeps counting
        {"damaged", -4, -1, -2, -9, -50, -7, "0 $", "0", 0},  // never shows a negative total
    };
    Start("Garage");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs& p = E().Store();
        p.SetInt("TotalPassed", c.passed);
        p.SetInt("TotalFailed", c.failed);
        p.SetInt("PassedLevels", c.opened);
        p.SetInt("TotalCollisions", c.collisions);
        p.SetInt("Coins", c.coins);
        p.SetInt("LevelXP", c.xp);
        if (c.xp == 0 && c.coins == 0) p.DeleteAll();  // missing keys read 0
        Open();
        EXPECT_EQ(Label("Passed"), std::to_string(std::max(0, c.passed)));
        EXPECT_EQ(Label("Failed"), std::to_string(std::max(0, c.failed)));
        EXPECT_EQ(Label("Opened"), std::to_string(std::max(0, c.opened)));
        EXPECT_EQ(Label("Collisions"), std::to_string(std::max(0, c.collisions)));
        EXPECT_EQ(Label("Money"), c.money);
        EXPECT_EQ(Label("Experience"), c.xpText);
        EXPECT_FLOAT_EQ(Bar()->NormalizedValue(), c.bar);
        Close();
    }
}

TEST_F(StatisticsTest, EachOpeningReadsTheStoreAfresh) {
    Start("Garage");
    Open();
    EXPECT_EQ(Label("Passed"), "0");
    // Counters written while the panel is shown wait for the next opening (or LoadState).
    E().Store().AddInt("TotalPassed", 2);
    Frames(2);
    EXPECT_EQ(Label("Passed"), "0");
    Close();
    Open();
    EXPECT_EQ(Label("Passed"), "2");
    // A reward past the largest int saturates: the money never turns negative.
    E().Store().SetInt("Coins", INT_MAX - 10);
    E().Store().AddInt("Coins", 500);
    At("Canvas/StatisticsPanel")->GetComponent<Statistics>()->LoadState();
    EXPECT_EQ(Label("Money"), "2147483647 $");
    EXPECT_FALSE(E().Store().HasPending());
}

}  // namespace
}  // namespace furrow::test
