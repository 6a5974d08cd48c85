// StoreNotice: one sentence about the player's saved data (restored from a copy, cannot be
// saved) in a bar across the top of the screen for a few seconds of real time, carried over
// scene changes until its time is up. Shown by Game whenever the store has something to say.
#pragma once
#include <string>

#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class StoreNotice : public Script {
public:
    static constexpr float kSeconds = 8.0f;

    void OnFrame() override;
    static void Register();
    // Starts showing `text` in the active scene (replacing a notice still up).
    static void Show(Engine& engine, const std::string& text);
    // Puts a notice still within its time into a newly active scene.
    static void AddTo(Engine& engine);

private:
    static std::string text_;
    static float remaining_;
};

}  // namespace furrow
