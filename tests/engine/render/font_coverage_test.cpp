// The font atlas draws every character the game's texts use: a character it lacks shows as "?".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/font_atlas_internal.h"
#include "packages/ads/ads_mediation.h"

namespace furrow {
namespace {

void CollectStrings(const nlohmann::json& value, std::vector<std::string>& out) {
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_structured()) {
        for (const auto& item : value) CollectStrings(item, out);
    }
}

// Every string of every content file (texts, labels, dropdown options; names and paths too,
// which cost nothing to check), and the lines the ads show.
std::vector<std::string> GameTexts() {
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FURROW_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream file(entry.path());
        nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << entry.path();
        CollectStrings(json, texts);
    }
    ads::AdsConfig ready;
    ready.mode = ads::Availability::Ready;
    ads::AdsMediation& ads = ads::AdsMediation::Instance();
    ads.Configure(ready);
    for (int card = 0; card < 8; ++card) {
        ads.ShowBanner(ads::BannerPosition::Top, ads::BannerType::Banner);
        texts.push_back(ads.BannerText());
        ads.HideBanner();
        ads.ShowInterstitial(nullptr);
        texts.push_back(ads.OverlayTitle());
        texts.push_back(ads.OverlayText());
        ads.Skip();
    }
    ads.ShowRewardedVideo(nullptr);
    texts.push_back(ads.OverlayTitle());
    texts.push_back(ads.OverlayText());
    ads.FinishWatched();
    ads.Configure({});
    return texts;
}

class FontCoverage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* files[2] = {FontAtlas::kRegularFile, FontAtlas::kBoldFile};
        for (int b = 0; b < 2; ++b) ASSERT_TRUE(atlases[b].Bake(files[b], 24, 1024)) << files[b];
    }
    static FontAtlas atlases[2];
};
FontAtlas FontCoverage::atlases[2];

TEST_F(FontCoverage, EveryCharacterOfTheGameTextsHasItsGlyph) {
    std::set<uint32_t> checked;
    for (const std::string& text : GameTexts()) {
        for (size_t i = 0; i < text.size();) {
            uint32_t cp = NextCodepoint(text, i);
            if (cp < 0x20 || !checked.insert(cp).second) continue;  // line breaks are layout
            for (const FontAtlas& atlas : atlases)
                EXPECT_TRUE(atlas.Covers(cp)) << "U+" << std::hex << cp << " in \"" << text << "\"";
        }
    }
    EXPECT_GT(checked.size(), 60u);  // the walk found the texts
}

// The punctuation a text may use draws its own glyph; what the font cannot draw reads '?'.
TEST_F(FontCoverage, DashesQuotesAndSymbolsHaveGlyphsOthersReadAsQuestionMark) {
    const FontAtlas& atlas = atlases[0];
    const GlyphQuad& question = atlas.Glyph('?');
    for (uint32_t cp : {0x2013u, 0x2014u, 0x2019u, 0x201Cu, 0x2022u, 0x2026u, 0x20ACu, 0x2192u,
                        0x2212u, 0x2605u, 0xD7u, 0xE9u}) {
        SCOPED_TRACE(cp);
        EXPECT_TRUE(atlas.Covers(cp));
        const GlyphQuad& g = atlas.Glyph(cp);
        EXPECT_GT(g.advance, 0);
        EXPECT_FALSE(g.u0 == question.u0 && g.v0 == question.v0);
    }
    for (uint32_t cp : {0x4E2Du, 0x1F600u, 0x7Fu, 0x110000u}) {
        SCOPED_TRACE(cp);
        EXPECT_FALSE(atlas.Covers(cp));
        EXPECT_EQ(atlas.Glyph(cp).u0, question.u0);
    }
}

}  // namespace
}  // namespace furrow
