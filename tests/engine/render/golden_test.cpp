// Golden pictures of the showroom and of a garage panel. llvmpipe output may differ by a unit
// between hosts, so channels may differ a little and a few pixels may differ more.
// FURROW_UPDATE_GOLDEN=1 rewrites the goldens; every run leaves its pictures in
// $TMPDIR/furrow-render/ for a look.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

constexpr int kChannelTolerance = 10;
constexpr double kMaxDifferingShare = 0.005;

std::string OutputDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/furrow-render";
    std::filesystem::create_directories(dir);
    return dir;
}

PixelImage LoadPng(const std::string& path) {
    PixelImage img;
    int w, h, n;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h);
    // PNG rows run top-down.
    for (int y = 0; y < h; ++y)
        std::memcpy(&img.pixels[static_cast<size_t>(h - 1 - y) * w],
                    data + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
    stbi_image_free(data);
    return img;
}

void ExpectMatchesGolden(const PixelImage& actual, const std::string& name) {
    std::string golden = std::string(FURROW_TEST_DIR) + "/engine/render/golden/" + name + ".png";
    std::string out = OutputDir() + "/" + name + ".png";
    ASSERT_TRUE(WritePng(out, actual));
    const char* update = std::getenv("FURROW_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(golden, actual));
        return;
    }
    PixelImage expected = LoadPng(golden);
    ASSERT_FALSE(expected.Empty())
        << "no golden " << golden << " (FURROW_UPDATE_GOLDEN=1 writes it from " << out << ")";
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    size_t differing = 0;
    for (size_t i = 0; i < actual.pixels.size(); ++i)
        if (!Near(actual.pixels[i], expected.pixels[i], kChannelTolerance)) ++differing;
    EXPECT_LE(differing, static_cast<size_t>(actual.pixels.size() * kMaxDifferingShare))
        << name << ": " << differing << " pixels differ; see " << out;
}

TEST_F(RenderTest, ShowroomMatchesItsGolden) {
    Start(480, 270);
    ASSERT_TRUE(engine->LoadSceneNow("Showroom"));
    Frame(2);
    ExpectMatchesGolden(frame, "showroom");
}

TEST_F(RenderTest, GaragePanelMatchesItsGolden) {
    Start(480, 270, std::string(FURROW_TEST_DIR) + "/engine/render/content");
    ASSERT_TRUE(engine->LoadSceneNow("GaragePanel"));
    Frame();
    ExpectMatchesGolden(frame, "garage_panel");
}

}  // namespace
}  // namespace furrow::test
