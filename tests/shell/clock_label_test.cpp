// The level's clock label: its text for a time and a date, and the same text every scenario run
// with a set date (tests/scenarios/level_clock.sim runs it through `furrow sim --date`).
#include "shell/clock_label.h"

#include <gtest/gtest.h>

namespace furrow::test {
namespace {

TEST(ClockLabel, FormatsTimeAndDateAsAStatusBar) {
    struct Case {
        int minutes;
        const char* date;
        const char* shown;
    };
    const Case cases[] = {
        {0, "20261224", "00:00 \u00b7 Thu 24 Dec"},
        {1439, "20240229", "23:59 \u00b7 Thu 29 Feb"},    // a leap day
        {25 * 60, "20000101", "01:00 \u00b7 Sat 1 Jan"},  // past midnight wraps
        {-1, "19991231", "23:59 \u00b7 Fri 31 Dec"},
        {725, "20230229", "12:05"},  // not a date: the time alone
        {725, "", "12:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClockLabel::Format(c.minutes, c.date), c.shown) << c.date;
}

}  // namespace
}  // namespace furrow::test
