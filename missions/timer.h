// Timer: the time since the level started on a label, "mm : ss : hh" (it counts up; the level's
// time limit is the parking manager's).
#pragma once
#include <cstdint>
#include <string>

#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class Timer : public Script {
public:
    Ref<Text> timerLabel;
    float timecount = 0;
    float starttime = 0;
    int32_t fraction = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;

    void OnStart() override;
    void OnFrame() override;
    static void Register();

private:
    double start_ = 0;  // the exact start, so that hundredths stay right late in a long session
};

// "01 :15 : 25" for 75.25 s: minutes, seconds and hundredths, each at least two digits.
void FormatElapsed(int32_t minutes, int32_t seconds, int32_t fraction, std::string& out);

}  // namespace furrow
