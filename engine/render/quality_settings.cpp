#include "engine/render/quality_settings.h"

#include <algorithm>

namespace furrow {

namespace {
constexpr QualityLevel kLevels[QualitySettings::kLevelCount] = {
    {"Fastest", 0, 0, 0, 0, 0.3f},        {"Fast", 512, 30, 1, 0, 0.5f},
    {"Simple", 1024, 50, 1, 0, 0.7f},     {"Good", 1024, 70, 2, 0, 1.0f},
    {"Beautiful", 2048, 100, 3, 2, 1.5f}, {"Fantastic", 2048, 150, 4, 4, 2.0f},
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
