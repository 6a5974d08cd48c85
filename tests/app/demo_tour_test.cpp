// The demo's tour on the real content, headless: four different levels of both groups, one with
// the plough, each passed with three stars after showing every stage of its road.
#include "app/demo_tour.h"

#include <gtest/gtest.h>

#include <set>

#include "app/frame_output.h"
#include "app/game.h"
#include "core/log.h"

namespace furrow::test {
namespace {

// Runs the whole demo tour in a real game whose frames go to a null output, then judges the list
// of results it returns. Each result is checked alone for its outcome and its stages, while sets
// and a counter gathered along the way check the variety of the tour.
TEST(DemoTour, DrivesFourLevelsOfBothGroupsThroughEveryStage) {
    int sink = Log::AddSink([](LogLevel, std::string_view) {});
    GameConfig config;
    ParseAdsMode("none", config.ads);
    Game game(config);
    FrameOutput output;
    output.UseNull(game.GetEngine());
    ASSERT_TRUE(game.Start("Garage"));
    for (int f = 0; f < 60; ++f) game.Frame(1.0f / 60);
    DemoTour tour(game, output, "");
    const auto results = tour.Run([] { return false; });
    Log::RemoveSink(sink);

    ASSERT_EQ(results.size(), 4u);
    // Keyed by type and level together, since a level number may occur in both groups.
    std::set<std::pair<int, int>> levels;
    std::set<int> groups;
    int ploughed = 0;
    for (const auto& r : results) {
        SCOPED_TRACE("level " + std::to_string(r.stop.level) + " type " +
                     std::to_string(r.stop.levelType));
        levels.insert({r.stop.levelType, r.stop.level});
        groups.insert(r.stop.levelType);
        ploughed += r.stop.plough;
        EXPECT_TRUE(r.passed);
        EXPECT_EQ(r.stars, 3);
        // Stops here on an empty list, because front and back below need an element.
        ASSERT_FALSE(r.stages.empty());
        EXPECT_EQ(r.stages.back(), "Park in the bay");
        const bool trailer = r.stop.levelType == 0;
        EXPECT_EQ(r.stages.front() == "Hitch the trailer", trailer);
        EXPECT_EQ(std::count(r.stages.begin(), r.stages.end(), "Stop at the loading point"),
                  trailer ? 1 : 0);
        // Besides the fixed stages, three with a trailer and one without, at least three more must
        // have shown.
        EXPECT_GE(r.stages.size(), trailer ? 6u : 4u) << "each checkpoint passed shows";
    }
    EXPECT_EQ(levels.size(), 4u);
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(ploughed, 1);
}

}  // namespace
}  // namespace furrow::test
