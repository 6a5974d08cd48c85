#include "engine/render/quality_settings.h"

#include <algorithm>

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
    static int level = 3;
    return level;
}
}  // namespace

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
    return kLevels[std::clamp(level, 0, kLevelCount - 1)];
}

}  // namespace furrow
