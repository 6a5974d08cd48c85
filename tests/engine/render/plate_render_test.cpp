// Number plates: the plate text drawn into a texture with the UI's font, and that texture on a
// plate as the renderer draws it.
#include "core/store_keys.h"
#include "engine/render/text_texture.h"
#include "render_fixture.h"
#include "shell/number_plate.h"
#include "shell/profile.h"

namespace furrow::test {
namespace {

const Color32 kInk{20, 20, 26, 255}, kPaper{247, 247, 237, 255};

bool IsInk(Color32 c) {
    return Luma(c) < 128;
}

// Columns of a texture with any ink in them, as a string of '#' and '.'.
std::string InkColumns(const Texture2D& t) {
    std::string cols;
    for (int x = 0; x < t.Width(); ++x) {
        bool ink = false;
        for (int y = 0; y < t.Height() && !ink; ++y) ink = IsInk(t.GetPixel(x, y));
        cols += ink ? '#' : '.';
    }
    return cols;
}

TEST(TextTexture, WritesTheTextCentredInsideItsMargins) {
    Texture2D plate(256, 64);
    const uint32_t before = plate.Version();
    ASSERT_TRUE(DrawTextIntoTexture(plate, "ANNA", kInk, kPaper, 6));
    EXPECT_GT(plate.Version(), before);
    int ink = 0, minX = 256, maxX = -1, minY = 64, maxY = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            if (IsInk(plate.GetPixel(x, y))) {
                ++ink;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_GT(ink, 256 * 64 / 20);  // letters, not a speck
    EXPECT_GE(minX, 6);
    EXPECT_LT(maxX, 250);
    EXPECT_GE(minY, 6);
    EXPECT_LT(maxY, 58);
    EXPECT_NEAR((minX + maxX) / 2.0, 128, 6);  // centred
    EXPECT_EQ(plate.GetPixel(1, 1), kPaper);

    // Four letters show as four runs of inked columns; a long text is made smaller to fit.
    std::string cols = InkColumns(plate);
    int runs = 0;
    for (size_t i = 0; i < cols.size(); ++i)
        runs += cols[i] == '#' && (i == 0 || cols[i - 1] == '.');
    EXPECT_EQ(runs, 4) << cols;
    Texture2D wide(256, 64);
    DrawTextIntoTexture(wide, "WWWWWWWWWWWWWWWW", kInk, kPaper, 6);
    cols = InkColumns(wide);
    EXPECT_EQ(cols.find('#'), cols.find_first_not_of('.'));
    EXPECT_GE(cols.find('#'), 6u);
    EXPECT_LT(cols.rfind('#'), 250u);

    // What the font lacks, and malformed bytes, draw as the placeholder.
    Texture2D lacking(256, 64), question(256, 64);
    DrawTextIntoTexture(lacking, "\xE6\x97\xA5\xFF", kInk, kPaper, 6);
    DrawTextIntoTexture(question, "??", kInk, kPaper, 6);
    EXPECT_EQ(lacking.Pixels(), question.Pixels());
    Texture2D empty(64, 16);
    DrawTextIntoTexture(empty, "", kInk, kPaper, 6);
    EXPECT_EQ(InkColumns(empty).find('#'), std::string::npos);
}

// A plate in front of the camera shows the texture NumberPlate wrote, and again after the
// player saves another name.
TEST_F(RenderTest, ThePlateShowsThePlayersName) {
    Start(400, 200);
    Camera* cam = MakeCamera({0, 0, -3}, {});
    // The tractors' plate: the plane turned to face backwards, its texture upright.
    MeshRenderer* face =
        MakeMesh("plane", {0, 0, 0}, {0.4f, 1, 0.1f}, Mat("Unlit", Color::White()), {-90, 0, 0});
    NumberPlate::Register();
    engine->Store().SetString(keys::kProfileName, "fred 7");
    auto* writer = engine->CreateObject("Tractor")->AddComponent<NumberPlate>();
    writer->plates = {Ref<MeshRenderer>(face)};
    writer->ink = ToColor(kInk);
    writer->paper = ToColor(kPaper);
    Frame(2);
    ASSERT_TRUE(writer->Picture());
    EXPECT_EQ(writer->plateText, "FRED 7");

    // Screen pixels over the plate against the texture's, on a grid clear of the letters' edges.
    auto compare = [&](const Texture2D& t) {
        int same = 0, inked = 0, total = 0;
        for (int gy = 1; gy < 8; ++gy)
            for (int gx = 1; gx < 32; ++gx) {
                const float u = gx / 32.0f, v = gy / 8.0f;
                const Color32 texel =
                    t.GetPixel(static_cast<int>(u * t.Width()), static_cast<int>(v * t.Height()));
                const Color32 seen = PixelAt(*cam, {0.4f * (10 * u - 5), 0.1f * (10 * v - 5), 0});
                same += IsInk(texel) == IsInk(seen);
                inked += IsInk(seen);
                ++total;
            }
        return std::make_pair(same * 100 / total, inked);
    };
    auto [match, inked] = compare(*writer->Picture());
    EXPECT_GE(match, 92);
    EXPECT_GT(inked, 10);
    const std::vector<Color32> fred = writer->Picture()->Pixels();

    engine->Store().SetString(keys::kProfileName, "Wim");
    profile::Saved();
    Frame(2);
    EXPECT_EQ(writer->plateText, "WIM");
    EXPECT_NE(writer->Picture()->Pixels(), fred);
    std::tie(match, inked) = compare(*writer->Picture());
    EXPECT_GE(match, 92);
}

}  // namespace
}  // namespace furrow::test
