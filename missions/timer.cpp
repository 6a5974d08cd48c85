/*
 * Derives the elapsed time afresh each frame from the game clock and a fixed start, so no
 * frame-by-frame error builds up.
 */
#include "missions/timer.h"

#include <cmath>
#include <cstdio>

#include "core/time.h"

namespace furrow {

void FormatElapsed(int32_t minutes, int32_t seconds, int32_t fraction, std::string& out) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d : %02d : %02d", minutes, seconds, fraction);
    out = buffer;
}

void Timer::OnStart() {
    start_ = Time::GameTimeExact();
    // The float copy is the visible field; OnFrame compares it with the rounded exact start to
    // notice a change from outside.
    starttime = static_cast<float>(start_);
}

void Timer::OnFrame() {
    // A start moved from outside (data, a test) is taken as it is.
    if (static_cast<float>(start_) != starttime) start_ = starttime;
    const double elapsed = Time::GameTimeExact() - start_;
    timecount = static_cast<float>(elapsed);
    // For 75.25 s: 75.25 / 60 floors to 1 minute, the remainder 15.25 to 15 seconds, and 7525
    // modulo 100 leaves 25 hundredths.
    minutes = static_cast<int32_t>(std::floor(elapsed / 60));
    seconds = static_cast<int32_t>(std::floor(std::fmod(elapsed, 60.0)));
    fraction = static_cast<int32_t>(std::floor(std::fmod(elapsed * 100, 100.0)));
    if (Text* label = timerLabel.Get()) FormatElapsed(minutes, seconds, fraction, label->text);
}

void Timer::Register() {
    RegisterType<Timer>("Timer")
        .Field("timerLabel", &Timer::timerLabel)
        .Field("timecount", &Timer::timecount)
        .Field("starttime", &Timer::starttime)
        .Field("fraction", &Timer::fraction)
        .Field("minutes", &Timer::minutes)
        .Field("seconds", &Timer::seconds);
}

}  // namespace furrow
