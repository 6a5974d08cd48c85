/*
 * Holds the fixed table of quality levels, the chosen level and the software-rasteriser flag. Both
 * settings are process-wide and live in function-local statics, reached by reference through
 * CurrentLevel and Software. SetQualityLevel clamps what it stores, which is why Current can index
 * the table unchecked.
 */
#include "engine/render/quality_settings.h"

#include <algorithm>
#include <string_view>

namespace furrow {

namespace {
constexpr QualityLevel kLevels[QualitySettings::kLevelCount] = {
    {"Fastest", 0, 0, 0, 0},
    {"Fast", 512, 30, 1, 0},
    {"Simple", 1024, 50, 1, 0},
    {"Good", 1024, 70, 2, 0, true},
    {"Beautiful", 2048, 100, 3, 2, true},
    {"Fantastic", 2048, 150, 4, 4, true},
};
int& CurrentLevel() {
    // Starts at "Good" until SetQualityLevel is called.
    static int level = 3;
    return level;
}
bool& Software() {
    static bool software = false;
    return software;
}
}  // namespace

void QualitySettings::SetSoftwareRasteriser(bool on) {
    Software() = on;
}
bool QualitySettings::SoftwareRasteriser() {
    return Software();
}
bool QualitySettings::IsSoftwareRendererName(const char* glRenderer) {
    if (!glRenderer) return false;
    std::string_view name(glRenderer);
    // Matches by substring because the driver string can carry more than the name; case matters.
    for (std::string_view driver : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(driver) != std::string_view::npos) return true;
    return false;
}

int QualitySettings::GetQualityLevel() {
    return CurrentLevel();
}
void QualitySettings::SetQualityLevel(int level) {
    CurrentLevel() = std::clamp(level, 0, kLevelCount - 1);
}
const QualityLevel& QualitySettings::Current() {
    return kLevels[CurrentLevel()];
}
const QualityLevel& QualitySettings::Level(int level) {
    // Out-of-range requests get the nearest level: 9 gives level 5.
    return kLevels[std::clamp(level, 0, kLevelCount - 1)];
}

}  // namespace furrow
