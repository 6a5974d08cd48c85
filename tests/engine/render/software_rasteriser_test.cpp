// The GL renderer tells the game whether it draws on a software rasteriser (the first run's
// defaults depend on it) for as long as it exists.
#include "tests/engine/render/render_fixture.h"

namespace furrow::test {
namespace {

TEST(SoftwareRasteriser, MesasSoftwareDriversAreKnownByName) {
    EXPECT_TRUE(QualitySettings::IsSoftwareRendererName("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(QualitySettings::IsSoftwareRendererName("softpipe"));
    EXPECT_TRUE(QualitySettings::IsSoftwareRendererName("Mesa swrast"));
    EXPECT_FALSE(QualitySettings::IsSoftwareRendererName("Mesa Intel(R) UHD Graphics 620"));
    EXPECT_FALSE(QualitySettings::IsSoftwareRendererName("Mali-G78"));
    EXPECT_FALSE(QualitySettings::IsSoftwareRendererName(""));
    EXPECT_FALSE(QualitySettings::IsSoftwareRendererName(nullptr));
}

TEST_F(RenderTest, TheRendererSaysWhetherItsDriverIsSoftwareWhileItExists) {
    const bool software =
        QualitySettings::IsSoftwareRendererName(SharedContext().Description().c_str());
    EXPECT_EQ(QualitySettings::SoftwareRasteriser(), software);
    engine->SetRenderer(nullptr);
    renderer.reset();
    EXPECT_FALSE(QualitySettings::SoftwareRasteriser()) << "a null renderer draws nothing";
}

}  // namespace
}  // namespace furrow::test
