/*
 * Fills the end panels from differences against the level's start. OnFrame notes coins, experience
 * and game time when a new manager appears, then polls its outcome until one is decided, and
 * Passed or Failed writes the texts once. The starting totals have to be taken before the level's
 * rewards reach the store, or the earned amounts come out too small.
 */
#include "missions/level_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/reflection.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/time.h"
#include "missions/parking_manager.h"
#include "missions/timer.h"

namespace furrow {
namespace {
void Write(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}
}  // namespace

// With 80 stored, a drive of 75 is written and returned, while a drive of 90 leaves the store
// alone and returns 80. A tie keeps the stored value.
float LevelReport::RecordBestDrive(int level, float drive) {
    const std::string key = keys::BestTime(level);
    const float stored = Store().GetFloat(key);
    // A stored value that is not a positive number is no record.
    if (stored > 0 && std::isfinite(stored) && stored <= drive) return stored;
    Store().SetFloat(key, drive);
    Store().Flush();
    return drive;
}

// Clamped before it is split: 75.9 reads 01:15, a negative value 00:00, and 7000 stops at 5999,
// which is 99:59.
std::string ClockText(float seconds) {
    // Up to 99:59; a clock past that is not a time a level shows.
    const int whole = static_cast<int>(std::min(5999.0f, std::floor(std::max(0.0f, seconds))));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", whole / 60, whole % 60);
    return buffer;
}

void LevelReport::OnFrame() {
    ParkingManager* manager = ParkingManager::Find();
    if (!manager) return;
    // A different manager means a new level: the starting values are taken again and reported_ is
    // cleared for its outcome.
    if (manager != bound_.Get()) {
        bound_ = Ref<ParkingManager>(manager);
        coinsAtStart_ = Store().GetInt(keys::kCoins);
        experienceAtStart_ = Store().GetInt(keys::kLevelXP);
        startTime_ = Time::GameTime();
        reported_ = false;
    }
    if (reported_) return;
    switch (manager->GetOutcome()) {
        case ParkingManager::Outcome::Passed:
            Passed(*manager);
            break;
        case ParkingManager::Outcome::Failed:
            Failed(*manager);
            break;
        case ParkingManager::Outcome::None:
            // Leaves before reported_ is set, so an undecided level is asked again next frame.
            return;
    }
    reported_ = true;
}

void LevelReport::Passed(const ParkingManager& manager) {
    Write(coinsText, "Coins +" + std::to_string(Store().GetInt(keys::kCoins) - coinsAtStart_));
    Write(experienceText,
          "Experience +" + std::to_string(Store().GetInt(keys::kLevelXP) - experienceAtStart_));
    const int level = manager.LevelId();
    // The finish stops the clock (time scale 0), so this is the time of the drive.
    const Timer* clock = timer.Get();
    const float drive = clock ? clock->timecount : Time::GameTime() - startTime_;
    // Recorded in timed levels too, although their panel shows the time left instead.
    const float bestDrive = RecordBestDrive(level, drive);
    if (manager.timeLimit) {
        // The record is stored as separate minutes and seconds: 1 and 30 make 90, shown as 01:30.
        const float best = Store().GetFloat(keys::TruckMinutes(level)) * 60 +
                           Store().GetFloat(keys::TruckSeconds(level));
        Write(timeText, "Time left " + ClockText(manager.minutes * 60 + manager.seconds));
        Write(bestText, "Best " + ClockText(best) + " left");
    } else {
        Write(timeText, "Time " + ClockText(drive));
        Write(bestText, "Best " + ClockText(bestDrive));
    }
}

void LevelReport::Failed(const ParkingManager& manager) {
    Ref<Text> reason = reasonText ? reasonText : manager.FailedReason;
    Text* label = reason.Get();
    if (!label || !label->text.empty()) return;
    // Bumps are tested before the clock, so a timed level with four bumps names the bumps.
    if (manager.CollisionCount >= 4)
        label->text = "Four bumps: the level is failed.";
    else if (manager.timeLimit)
        label->text = "The time ran out.";
    else
        label->text = "The level is failed.";
}

void LevelReport::Register() {
    RegisterType<LevelReport>("LevelReport")
        .Field("coinsText", &LevelReport::coinsText)
        .Field("experienceText", &LevelReport::experienceText)
        .Field("timeText", &LevelReport::timeText)
        .Field("bestText", &LevelReport::bestText)
        .Field("reasonText", &LevelReport::reasonText)
        .Field("timer", &LevelReport::timer);
}

}  // namespace furrow
