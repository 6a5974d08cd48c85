// The autopilot's table of drives (tests/scenarios/autopilot.rows) against the level scene: one
// row for every level of both groups, each expecting three stars and the next level opened, so a
// level added to the tables cannot go unproven.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/log.h"
#include "core/scene_object.h"
#include "missions/level_type.h"
#include "shell/level_loading.h"

namespace furrow::test {
namespace {

using Row = std::map<std::string, std::string>;

// Parses a whitespace-separated table. Blank lines and lines starting with # are skipped, the
// first line left names the columns, and each later line becomes a map from column name to text.
// Fields beyond the last column are dropped; a short line lacks its last keys, so reading them
// with at() throws. A file that cannot be opened yields no rows, which the test's closing loop
// reports as undriven levels.
std::vector<Row> ReadRows(const std::string& path) {
    std::ifstream in(path);
    std::vector<Row> rows;
    std::vector<std::string> columns;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        if (fields.empty() || fields[0][0] == '#') continue;
        if (columns.empty()) {
            columns = fields;
            continue;
        }
        Row row;
        for (size_t i = 0; i < fields.size() && i < columns.size(); ++i)
            row[columns[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

// Gives 0 for an empty reference or a group without a loader, so the test fails on its count
// checks instead of dereferencing null.
size_t LevelsOf(const Ref<SceneObject>& group) {
    const SceneObject* o = group.Get();
    const LevelLoader* loader = o ? o->GetComponent<LevelLoader>() : nullptr;
    return loader ? loader->Levels.size() : 0;
}

TEST(AutopilotRows, EveryLevelOfBothGroupsHasItsDriveForThreeStars) {
    int sink = Log::AddSink([](LogLevel, std::string_view) {});
    GameConfig config;
    ParseAdsMode("none", config.ads);
    Game game(config);
    ASSERT_TRUE(game.Start("MainLevel"));
    auto* groups = game.GetEngine().FindObjectOfType<WithTrailerWithoutTrailer>();
    ASSERT_NE(groups, nullptr);
    // LevelType 0 hauls the trailer, 1 drives the tractor alone.
    const size_t counts[2] = {LevelsOf(groups->LevelswithTrailer),
                              LevelsOf(groups->LevelswithoutTrailer)};
    Log::RemoveSink(sink);
    EXPECT_GT(counts[0], 0u);
    EXPECT_GT(counts[1], 0u);

    // Rows per (type, level) pair. A repeated row counts 2, and a lookup of an undriven level
    // inserts 0, so both fail the final check for exactly 1.
    std::map<std::pair<int, int>, int> driven;
    for (const Row& row : ReadRows(std::string(FURROW_TEST_DIR) + "/scenarios/autopilot.rows")) {
        SCOPED_TRACE(row.at("name"));
        const int type = std::stoi(row.at("LevelType"));
        const int level = std::stoi(row.at("TruckLevelID"));
        // Must stop the test here, because type indexes the two-element counts next.
        ASSERT_TRUE(type == 0 || type == 1);
        const int count = static_cast<int>(counts[type]);
        EXPECT_LT(level, count) << "a row for a level the scene does not have";
        ++driven[{type, level}];
        EXPECT_EQ(row.at("Stars"), "3");
        EXPECT_EQ(std::stoi(row.at("TruckLevelNum")), level + 1) << "the level is the newest open";
        // With 5 levels, finishing level 1 raises the number from 2 to 3; finishing the last,
        // level 4, leaves it at 5, as min(6, 5) caps it.
        EXPECT_EQ(std::stoi(row.at("TruckLevelNumAfter")), std::min(level + 2, count));
    }
    for (int type : {0, 1})
        for (int level = 0; level < static_cast<int>(counts[type]); ++level)
            EXPECT_EQ((driven[{type, level}]), 1)
                << (type == 0 ? "trailer level " : "tractor level ") << level << " is driven once";
}

}  // namespace
}  // namespace furrow::test
