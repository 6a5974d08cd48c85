// LevelReport: fills the level's end panels once the outcome is decided. The success panel gets
// the coins and experience this level earned (the store's totals against those at the level's
// start), the time (the time left in a timed level, else the time the drive took) and the best
// on record (the most time left in a timed level, else the shortest drive, which every pass
// records for the level list); the failure panel gets why the level failed when
// the failing path wrote no reason itself (the fourth bump, the time running out).
#pragma once
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class ParkingManager;
class Timer;

class LevelReport : public Script {
public:
    Ref<Text> coinsText;
    Ref<Text> experienceText;
    Ref<Text> timeText;
    Ref<Text> bestText;
    Ref<Text> reasonText;  // the failure panel's; the manager's FailedReason when unset
    Ref<Timer> timer;      // the level's elapsed time; without one, the time since the start

    void OnFrame() override;
    static void Register();

private:
    void Passed(const ParkingManager& manager);
    void Failed(const ParkingManager& manager);
    // Keeps the shortest drive of a pass of `level`; returns the record after this one.
    static float RecordBestDrive(int level, float drive);
    Ref<ParkingManager> bound_;
    int coinsAtStart_ = 0;
    int experienceAtStart_ = 0;
    float startTime_ = 0;
    bool reported_ = false;
};

// "mm:ss" of whole seconds.
std::string ClockText(float seconds);

}  // namespace furrow
