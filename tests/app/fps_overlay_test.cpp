#include "app/fps_overlay.h"

#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/ui.h"
#include "tests/shell/shell_fixture.h"

namespace furrow::test {
namespace {

bool Overlap(const Rect& a, const Rect& b) {
    return a.XMin() < b.XMax() && b.XMin() < a.XMax() && a.YMin() < b.YMax() && b.YMin() < a.YMax();
}

class FpsOverlayTest : public ShellTest {};

// On the narrow phone screen and a wide one, in a level, the counter shown by F3 covers neither
// the pause button nor either ad badge.
TEST_F(FpsOverlayTest, CoversNoPauseButtonOrAdBadge) {
    FpsOverlay::Register();
    for (auto [w, h] : {std::pair{1080, 2340}, std::pair{2340, 1080}, std::pair{1280, 720}}) {
        Start("Garage", "none", w, h);
        E().Store().SetInt("LevelType", 1);
        E().LoadSceneNow("MainLevel");
        FpsOverlay::shown = true;
        FpsOverlay::AddTo(E());
        Frames(1);
        SceneObject* fps = At("FpsOverlay/Fps");
        ASSERT_NE(fps, nullptr);
        Rect counter = ui::ScreenRect(*fps);
        EXPECT_GT(counter.width, 0);
        for (const char* path :
             {"HUD/PauseButton", "HUD/Bumps", "AdOverlay/Banner/Badge", "AdOverlay/Card/Badge"}) {
            SceneObject* other = At(path);
            ASSERT_NE(other, nullptr) << path;
            EXPECT_FALSE(Overlap(counter, ui::ScreenRect(*other)))
                << path << " at " << w << "x" << h;
        }
    }
    FpsOverlay::shown = false;
}

}  // namespace
}  // namespace furrow::test
