/*
 * Writes the local time, followed by the date when it is valid, into a text label. OnFrame polls
 * the clock and rebuilds the text through FormatInto only when the minute differs from the one
 * last shown; OnStart resets that minute and runs the first update itself.
 */
#include "shell/clock_label.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/reflection.h"
#include "core/screen.h"
#include "core/ui.h"

namespace furrow {

std::string ClockLabel::Format(int minutes, const std::string& date) {
    char text[kMaxText];
    return std::string(text, FormatInto(text, minutes, date));
}

// Into a fixed buffer, so the label's text is rewritten in place when the minute turns.
size_t ClockLabel::FormatInto(char (&text)[kMaxText], int minutes, const std::string& date) {
    // Wraps the count into 0 to 1439. The added day handles negatives, because % keeps the sign:
    // -30 becomes 1410, shown as 23:30.
    minutes = ((minutes % 1440) + 1440) % 1440;
    int n = std::snprintf(text, kMaxText, "%02d:%02d", minutes / 60, minutes % 60);
    if (!Application::IsValidDate(date)) return static_cast<size_t>(n);
    using namespace std::chrono;
    const year_month_day ymd{year(std::stoi(date.substr(0, 4))),
                             month(static_cast<unsigned>(std::stoi(date.substr(4, 2)))),
                             day(static_cast<unsigned>(std::stoi(date.substr(6, 2))))};
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // c_encoding counts from Sunday as 0, which fixes the order of kDays; months count from 1,
    // hence the - 1 below.
    const unsigned weekday = std::chrono::weekday(sys_days(ymd)).c_encoding();
    n += std::snprintf(text + n, kMaxText - static_cast<size_t>(n), " \u00b7 %s %u %s",
                       kDays[weekday], static_cast<unsigned>(ymd.day()),
                       kMonths[static_cast<unsigned>(ymd.month()) - 1]);
    // snprintf returns the length it needed, not what it wrote, so the cap keeps the result within
    // the buffer.
    return std::min(static_cast<size_t>(n), kMaxText - 1);
}

void ClockLabel::OnStart() {
    // No minute of the day is -1, so OnFrame gets past its early return.
    shownMinutes_ = -1;
    OnFrame();
}

void ClockLabel::OnFrame() {
    const int minutes = Application::LocalMinutes();
    if (minutes == shownMinutes_) return;  // the date is only read again when the minute turns
    std::string date = Application::LocalDate();
    shownMinutes_ = minutes;
    shownDate_ = std::move(date);
    if (Text* t = label.Get()) {
        char text[kMaxText];
        t->text.assign(text, FormatInto(text, minutes, shownDate_));
    }
}

void ClockLabel::Register() {
    RegisterType<ClockLabel>("ClockLabel").Field("label", &ClockLabel::label);
}

}  // namespace furrow
