/*
 * Runs a count-down as a routine that shows the remaining seconds as text and fill, takes one off
 * and waits. OnFrame flips Pause when a touch or click begins on the object's rectangle; the
 * routine reads the flag at the top of its loop, so a pause takes hold after the current wait.
 */
#include "missions/loading_timer.h"

#include <algorithm>
#include <cstdio>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/time.h"
#include "missions/parking_manager.h"

namespace furrow {

// Tens and units are printed apart to keep a leading zero: 7 gives "07", and 120 gives "120".
void FormatCountDown(int32_t remaining, std::string& out) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%d%d", remaining / 10, remaining % 10);
    out = buffer;
}

void LoadingTimer::OnStart() {
    remainingDuration = Duration;
    StartRoutine(CountDown());
}

void LoadingTimer::Being(int32_t Second) {
    remainingDuration = Second;
    StartRoutine(CountDown());
}

bool LoadingTimer::Tapped() const {
    const InputState& in = Engine::Current().InputData();
    const Rect r = ui::ScreenRect(Object());
    if (r.width <= 0 || r.height <= 0) return false;
    for (const Touch& t : in.Touches()) {
        if (t.phase == TouchPhase::Began && r.Contains(t.position)) return true;
    }
    // A touch also moves the pointer; the mouse counts only without one.
    return in.TouchCount() == 0 && in.GetKeyDown(Key::Mouse0) && r.Contains(in.PointerPosition());
}

void LoadingTimer::OnFrame() {
    if (Tapped()) Pause = !Pause;
}

Routine LoadingTimer::CountDown() {
    // Zero is included: from 3 the label shows 03, 02, 01, 00, and the end comes after the wait on
    // 00.
    while (remainingDuration >= 0) {
        if (Pause) {
            // Without this yield a paused loop would spin inside one frame.
            co_await NextFrame();
            continue;
        }
        if (Text* text = uiText.Get()) FormatCountDown(remainingDuration, text->text);
        if (Image* fill = uiFill.Get()) {
            // Measured against Duration even when Being set another start: with Duration 10, 4
            // left fills 0.4 and 12 left is held at 1.
            fill->fillAmount = Duration == 0 ? 0.0f
                                             : std::clamp(static_cast<float>(remainingDuration) /
                                                              static_cast<float>(Duration),
                                                          0.0f, 1.0f);
        }
        remainingDuration -= 1;
        co_await Seconds(1.0f);
        co_await NextFrame();
    }
    Log::Info("End");
    // The count-down hands the clock back at normal speed, but never un-freezes a level that
    // has ended or a game the pause menu holds.
    ParkingManager* manager = ParkingManager::Find();
    if (Time::Scale() != 0 && !(manager && manager->HasEnded())) Time::SetScale(1);
}

void LoadingTimer::Register() {
    RegisterType<LoadingTimer>("LoadingTimer")
        .Field("uiFill", &LoadingTimer::uiFill)
        .Field("uiText", &LoadingTimer::uiText)
        .Field("Duration", &LoadingTimer::Duration)
        .Field("remainingDuration", &LoadingTimer::remainingDuration)
        .Field("Pause", &LoadingTimer::Pause)
        .Op("Being", &LoadingTimer::Being);
}

}  // namespace furrow
