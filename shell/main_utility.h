// MainUtility: first-run initialisation of the store, the render resolution, the back key, the
// developer keys, the every-frame flush, and the menu button handlers.
#pragma once
#include <string>
#include <vector>

#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class MainUtility : public Script {
public:
    int32_t startingScore = 1400;
    Ref<SceneObject> exitMenu;
    Ref<SceneObject> Loading;
    // Escape presses the first of these that a player could press (innermost panel first), as
    // its Back or Close button would; with none on screen it opens or closes the quit panel.
    // Nothing while the loading screen is up.
    std::vector<Ref<Button>> backButtons;

    void OnCreate() override;
    void OnFrame() override;

    void LoadLevel(std::string name);
    void Exit();
    void SetTrue(SceneObject* target);
    void SetFalse(SceneObject* target);
    void ToggleObject(SceneObject* target);
    void Back();
    void OpenURL(std::string val);
    void LoadSubmitPage();

    static void Register();
};

// Applies the stored "ResQuality" step to "OriginalX" × "OriginalY" (also used by the graphics
// settings). A missing native size leaves the resolution alone: 0 × 0 is never requested.
void ApplyStoredResolution();
// The full-screen flag of a resolution request: a phone is always full screen; on a desktop the
// player's stored choice ("FullScreen") stands, and without one the window stays as it is.
bool RequestedFullScreen();
// The share of the native size a "ResQuality" step draws (0 30 %, 1 50 %, 2 70 %, 3 100 %); 0 for
// any other step.
float ResolutionFactor(int step);

}  // namespace furrow
