// LoadingTimer: a count-down display with a fill image, one number a second from `Duration` to
// 00; a tap on its element pauses and resumes it.
#pragma once
#include <cstdint>

#include "core/routine.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class LoadingTimer : public Script {
public:
    Ref<Image> uiFill;
    Ref<Text> uiText;
    int32_t Duration = 0;
    int32_t remainingDuration = 0;
    bool Pause = false;

    void OnStart() override;
    void OnFrame() override;
    // Starts another count-down from `Second` (a running one goes on with the same counter).
    void Being(int32_t Second);
    static void Register();

private:
    Routine CountDown();
    // A touch or a mouse press that began this frame on the element.
    bool Tapped() const;
};

// The count-down's number: tens then units, so 7 reads "07" and 123 reads "123".
void FormatCountDown(int32_t remaining, std::string& out);

}  // namespace furrow
