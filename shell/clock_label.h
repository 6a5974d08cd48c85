// ClockLabel: the local time and date in a label, as a phone's status bar shows them
// ("14:05 · Thu 24 Dec"). The text changes only when the minute or the date does. In scenario
// runs with a set date the clock is reproducible (Application::LocalMinutes).
#pragma once
#include <cstddef>
#include <string>

#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class ClockLabel : public Script {
public:
    Ref<Text> label;

    void OnStart() override;
    void OnFrame() override;

    // "HH:MM · Ddd D Mmm" for minutes since midnight and a "yyyyMMdd" date; the time alone for
    // a date that is not one.
    static std::string Format(int minutes, const std::string& yyyymmdd);
    static constexpr size_t kMaxText = 32;
    // The same into `text`; returns its length.
    static size_t FormatInto(char (&text)[kMaxText], int minutes, const std::string& yyyymmdd);

    static void Register();

private:
    int shownMinutes_ = -1;
    std::string shownDate_;
};

}  // namespace furrow
