// AutoMobileColorGrading: the colour grading of one camera, switched by the stored "amplifyColor"
// setting. The renderer has no post-processing pass, so the grade works on the scene's light:
// while any grading is enabled the ambient light and the fog are tinted by `tint` and scaled by
// `boost`; when the last one is disabled both go back to what they were.
#pragma once
#include "core/math.h"
#include "core/script.h"

namespace furrow {

class AutoMobileColorGrading : public Script {
public:
    Color tint{1.0f, 0.94f, 0.82f, 1};  // warm, late-afternoon
    float boost = 1.15f;

    void OnEnable() override;
    void OnDisable() override;
    // How many gradings are enabled now.
    static int EnabledCount();
    static void Register();
};

}  // namespace furrow
