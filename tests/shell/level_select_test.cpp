/*
 * Starts a game on a three-level list written by the test itself and checks which levels show a
 * lock or an ad button, what choosing a level stores, and how a rewarded video unlocks the next
 * level. The outcome rests on stored counts, the date of the last ad, the end of the cooldown and
 * the game clock. Tests therefore seed the store with Stored, which ends its game, and then call
 * Open for a new one that reads those values.
 */
#include <limits>

#include "core/engine.h"
#include "core/time.h"
#include "packages/ads/ads_mediation.h"
#include "shell/level_select.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

// A level list of three levels with locks, ad buttons and the rewarded-ad popup.
std::string ListScene(ShellTest& t) {
    std::string levels, locks, adButtons;
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        levels += std::string(i ? ", " : "") + R"({"name": "Level)" + n +
                  R"(", "children": [{"name": "Lock"}, {"name": "Ad"}]})";
        locks += std::string(i ? ", " : "") + "\"Canvas/List/Level" + n + "/Lock\"";
        adButtons += std::string(i ? ", " : "") + "\"Canvas/List/Level" + n + "/Ad\"";
    }
    std::string objects = R"([
      {"name": "Ads", "tag": "Ads", "components": [{"type": "Mediation_Manager"}]},
      {"name": "Canvas", "children": [
        {"name": "List", "components": [{"type": "LevelSelect", "fields": {
          "Locks": [)" + locks +
                          R"(], "AdButtons": [)" + adButtons + R"(],
          "LevelSelectMenu": "Canvas/List", "CarSelectMenu": "Canvas/Cars",
          "requestAdButton": "Canvas/Popup/Request", "watchAdButton": "Canvas/Popup/Watch",
          "statusText": "Canvas/Popup/Status"}}],
         "children": [)" + levels +
                          R"(]},
        {"name": "Cars", "active": false},
        {"name": "Popup", "children": [
          {"name": "Request", "components": [{"type": "Button"}]},
          {"name": "Watch", "components": [{"type": "Button"}]},
          {"name": "Status", "components": [{"type": "Text"}]}]}]}])";
    return t.WriteContent({{"List", objects}});
}

class LevelSelectTest : public ShellTest {
protected:
    LevelSelect* Open(const std::string& ads = "ready", const std::string& date = "20261222") {
        Application::SetLocalDate(date);
        // The scene is written once and reused by each later Open in the test, so reopening
        // differs only in the stored values, the ads and the date.
        if (content_.empty()) content_ = ListScene(*this);
        Start("List", ads, 1080, 2340, false, content_);
        Frames(1);
        return At("Canvas/List")->GetComponent<LevelSelect>();
    }
    // The date is set by a static call, so it would outlast this test's game unless it is put back
    // here.
    void TearDown() override {
        Application::SetLocalDate("");
        ShellTest::TearDown();
    }
    std::string Shown() {  // "L" for a lock, "A" for an ad button, "." for an open level
        std::string s;
        for (int i = 0; i < 3; ++i) {
            std::string n = "Canvas/List/Level" + std::to_string(i);
            // B means both at once, as on the next level to unlock: with one level unlocked the
            // list reads ".BL", level 0 open, level 1 locked with its ad button, level 2 only
            // locked.
            s += Active(n + "/Lock") ? (Active(n + "/Ad") ? "B" : "L")
                                     : (Active(n + "/Ad") ? "A" : ".");
        }
        return s;
    }
    std::string Status() { return At("Canvas/Popup/Status")->GetComponent<Text>()->text; }
    bool Interactable(const char* name) {
        return At(std::string("Canvas/Popup/") + name)->GetComponent<Button>()->interactable;
    }
    // Stores values as a previous session would have, then reopens the screen.
    void Stored(int levels, int count, const std::string& lastDate, float next) {
        // The game started here only lends its store. The values go in after its first frame, so
        // nothing the list does on starting can change them.
        Open();
        // A negative count writes nothing and does not remove an earlier value, so a case that
        // needs the key missing must come before those that set it.
        if (levels >= 0) E().Store().SetInt("TruckLevelNum", levels);
        E().Store().SetInt("DailyAdCount", count);
        E().Store().SetString("LastAdDate", lastDate);
        E().Store().SetFloat("NextAdAvailableTime", next);
        E().Store().Flush();
        game_.reset();
    }
    std::string content_;
};

struct ListCase {
    const char* name;
    int levels;  // stored "TruckLevelNum" (-1: missing)
    int count;
    const char* lastDate;
    float next;         // stored "NextAdAvailableTime"
    const char* shown;  // per level: L lock, B lock with ad button, . open
};

TEST_F(LevelSelectTest, LocksAndAdButtonsFromTheStore) {
    // The limit of four ads holds only for the stored date: a count of 4 hides the button on
    // 20261222, but not when the last ad is dated 20261221 or has no date. The cooldown's end is
    // compared with the game clock, and 100 is still ahead of it so soon after a start.
    const ListCase cases[] = {
        {"nothing unlocked", -1, 0, "20261222", 0, "BLL"},
        {"first open", 1, 0, "20261222", 0, ".BL"},
        {"all open", 3, 0, "20261222", 0, "..."},
        {"daily limit", 1, 4, "20261222", 0, ".LL"},
        {"limit of another day", 1, 4, "20261221", 0, ".BL"},
        {"limit with no date", 1, 4, "", 0, ".BL"},
        {"cooling down", 1, 0, "20261222", 100, ".LL"},
        // A cooldown end far beyond one cooldown is from an earlier launch's clock.
        {"stale cooldown", 2, 0, "20261222", 5000, "..L"},
        // A stored end that is not a number is no cooldown (it compares false with any clock).
        {"cooldown not a number", 1, 0, "20261222", std::numeric_limits<float>::quiet_NaN(), ".BL"},
        {"endless cooldown", 1, 0, "20261222", std::numeric_limits<float>::infinity(), ".LL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stored(c.levels, c.count, c.lastDate, c.next);
        LevelSelect* list = Open();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(list->UnlockedLevels(), std::max(c.levels, 0));
    }
}

TEST_F(LevelSelectTest, StaleCooldownIsBroughtWithinOneCooldownAndThenShows) {
    Stored(1, 0, "20261222", 5000);
    Open();
    EXPECT_EQ(Shown(), ".LL");
    // The stored 5000 has been cut to at most 120 s after the list's start. The clock has only
    // moved on since, so the bound also holds against the present time.
    EXPECT_LE(E().Store().GetFloat("NextAdAvailableTime"), Time::GameTime() + 120.0f);
    Seconds(121);
    EXPECT_EQ(Shown(), ".BL");
}

TEST_F(LevelSelectTest, ChoosingALevel) {
    // Levels are numbered from 0: with two unlocked, 0 and 1 can be chosen and 2 is the first
    // locked one.
    Stored(2, 0, "20261222", 0);
    LevelSelect* list = Open();
    list->LoadLevel(2);  // locked: nothing at all
    EXPECT_TRUE(Active("Canvas/List"));
    EXPECT_FALSE(E().Store().HasKey("TruckLevelID"));
    list->LoadLevel(1);
    EXPECT_EQ(E().Store().GetInt("TruckLevelID"), 1);
    EXPECT_TRUE(E().Store().HasPending());  // the level button does not flush
    EXPECT_TRUE(Active("Canvas/Cars"));
    EXPECT_FALSE(Active("Canvas/List"));
}

TEST_F(LevelSelectTest, RewardedUnlocksCooldownAndDailyLimit) {
    Stored(1, 0, "20261222", 0);
    LevelSelect* list = Open();
    EXPECT_EQ(Status(), "Ad Not Available. Request Ad.");
    EXPECT_TRUE(Interactable("Request"));
    EXPECT_FALSE(Interactable("Watch"));

    list->OnRequestAdClick();
    EXPECT_EQ(Status(), "Requesting Ad...");
    EXPECT_FALSE(Interactable("Request"));
    Frames(1);
    EXPECT_EQ(Status(), "Ad Ready! Click to Watch.");
    EXPECT_TRUE(Interactable("Watch"));
    list->OnWatchAdClick();
    EXPECT_EQ(Status(), "Playing Ad...");
    EXPECT_FALSE(Interactable("Watch"));
    ASSERT_EQ(ads::AdsMediation::Instance().Showing(), ads::Overlay::Rewarded);
    // Watching to the end earns the reward: the level count goes from 1 to 2 and the day's count
    // from 0 to 1. Both are flushed at once, unlike the choice made by LoadLevel.
    ads::AdsMediation::Instance().FinishWatched();
    Frames(1);
    EXPECT_EQ(Count("Rewarded ad watched, unlocking next level..."), 1);
    EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), 2);
    EXPECT_EQ(E().Store().GetInt("DailyAdCount"), 1);
    EXPECT_FALSE(E().Store().HasPending());
    EXPECT_EQ(Status(), "Ad Not Available. Request Ad.");
    EXPECT_EQ(Shown(), "..L");  // cooling down: no button
    // The cooldown lasts 120 s from the unlock. After 119 s it still holds, and 1.5 s more takes
    // the clock past its end without the screen being reopened.
    Seconds(119);
    EXPECT_EQ(Shown(), "..L");
    Seconds(1.5f);
    EXPECT_EQ(Shown(), "..B");  // shows again by itself

    // The limit: with three used today, the fourth unlock is the last.
    E().Store().SetInt("DailyAdCount", 3);
    list->UnlockNextLevelViaAd();
    EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), 3);
    Seconds(121);
    // With the cooldown waited out and a locked level left again, the day's count of 4 is the one
    // reason left to refuse. The message alone would not tell, as it is the same for both limits.
    E().Store().SetInt("TruckLevelNum", 2);
    list->UnlockNextLevelViaAd();
    EXPECT_EQ(Count("Can't unlock now: cooldown or daily limit reached."), 1);

    // The next screen start on a new date resets the count.
    game_.reset();
    Open("ready", "20261223");
    EXPECT_EQ(E().Store().GetInt("DailyAdCount"), 0);
    EXPECT_EQ(E().Store().GetString("LastAdDate"), "20261223");
}

TEST_F(LevelSelectTest, PopupStatesForFailedSkippedAndMissingVideos) {
    Stored(1, 0, "20261222", 0);
    LevelSelect* list = Open("none");
    list->OnRequestAdClick();
    Frames(1);
    EXPECT_EQ(Status(), "Ad Failed to Load: No fill");
    EXPECT_FALSE(Interactable("Request"));  // stays in Requesting
    list->OnWatchAdClick();
    EXPECT_EQ(Count("Rewarded ad not available yet."), 1);
    EXPECT_EQ(Status(), "Playing Ad...");
    EXPECT_FALSE(Interactable("Request"));
    EXPECT_FALSE(Interactable("Watch"));

    game_.reset();
    list = Open("ready");
    list->OnRequestAdClick();
    Frames(1);
    list->OnWatchAdClick();
    // A skipped video gives no reward and leaves the popup in its playing state, and ResetPopup is
    // what brings it back to the first one.
    ads::AdsMediation::Instance().Skip();
    Frames(1);
    EXPECT_EQ(E().Store().GetInt("TruckLevelNum"), 1);  // not watched: nothing unlocked
    EXPECT_EQ(Status(), "Playing Ad...");
    list->ResetPopup();
    EXPECT_EQ(Status(), "Ad Not Available. Request Ad.");
}

}  // namespace
}  // namespace furrow::test
