// The player hears about a damaged save on screen: a bar with the store's notice on the first
// scene, carried into the next one, gone after its seconds.
#include "app/store_notice.h"

#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/prefs.h"
#include "engine/storage/sqlite_prefs.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace furrow {
namespace {

// Damages a real save, starts the game on it and follows the notice through a scene change until
// it goes, reading its text from the live scene, where an empty string means no notice was found.
class StoreNoticeTest : public test::ShellTest {
protected:
    std::string NoticeText() {
        StoreNotice* notice = E().FindObjectOfType<StoreNotice>();
        if (!notice) return "";
        Text* text = notice->Object().GetComponentInChildren<Text>();
        return text ? text->text : "(no text)";
    }
};

TEST_F(StoreNoticeTest, ARestoredSaveIsShownUntilItsTimeIsUp) {
    const std::string path = StorePath();
    {
        // The block ends this Prefs before the file is read and rewritten as plain bytes.
        Prefs prefs(OpenSqlitePrefs(path));
        prefs.SetInt("Coins", 7770);
        prefs.SetInt("FirstRun", 3);
        ASSERT_TRUE(prefs.Flush());
    }
    std::string bytes = test::ReadFile(path);
    // The first 100 bytes are SQLite's file header, so the file no longer opens as a database.
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i);
    test::WriteFile(path, bytes);

    Start("Splash");
    Frames(2);
    EXPECT_EQ(E().Store().GetInt("Coins"), 7770);
    EXPECT_NE(NoticeText().find("restored from the copy of"), std::string::npos) << NoticeText();
    Seconds(6);
    ASSERT_EQ(E().ActiveSceneName(), "Garage");
    EXPECT_NE(NoticeText(), "") << "the notice did not follow the scene change";
    // Six seconds are already spent; this runs to half a second past kSeconds.
    Seconds(StoreNotice::kSeconds - 6 + 0.5f);
    EXPECT_EQ(NoticeText(), "");
    EXPECT_EQ(E().FindObjectOfType<StoreNotice>(true), nullptr);
}

TEST_F(StoreNoticeTest, AHealthyStoreShowsNothing) {
    Start("Splash");
    Frames(2);
    EXPECT_EQ(E().FindObjectOfType<StoreNotice>(true), nullptr);
}

}  // namespace
}  // namespace furrow
