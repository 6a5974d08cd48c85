// The garage's statistics panel: lifetime counters, money and the experience bar.
#pragma once
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class Statistics : public Script {
public:
    Ref<Text> TotalPassed;
    Ref<Text> TotalFailed;
    Ref<Text> PassedLevels;
    Ref<Text> TotalCollisions;
    Ref<Text> TotalScores;
    Ref<Text> levelXpTXT;
    Ref<Slider> levelXP;

    // Each time the panel is shown, so counters changed since the last visit are current.
    void OnEnable() override;
    void LoadState();
    static void Register();
};

}  // namespace furrow
