#include "shell/statistics.h"

#include <algorithm>
#include <string>

#include "core/store.h"
#include "core/store_keys.h"

namespace furrow {

namespace {
void Show(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}
// A damaged or hand-edited store may hold a negative total; no counter of the game goes below 0.
std::string Count(const char* key) {
    return std::to_string(std::max(0, Store().GetInt(key)));
}
}  // namespace

void Statistics::OnEnable() {
    LoadState();
}

void Statistics::LoadState() {
    Show(TotalPassed, Count(keys::kTotalPassed));
    Show(TotalFailed, Count(keys::kTotalFailed));
    Show(PassedLevels, Count(keys::kPassedLevels));
    Show(TotalCollisions, Count(keys::kTotalCollisions));
    Show(TotalScores, Count(keys::kCoins) + " $");
    int xp = std::max(0, Store().GetInt(keys::kLevelXP));
    // The slider holds it within its own range: a full bar past its maximum.
    if (Slider* s = levelXP.Get()) s->SetValueWithoutNotify(static_cast<float>(xp));
    // The bar fills up at its maximum; the label keeps counting, so experience past it still shows.
    Show(levelXpTXT, std::to_string(xp));
    Store().Flush();
}

void Statistics::Register() {
    RegisterType<Statistics>("Statistics")
        .Field("TotalPassed", &Statistics::TotalPassed)
        .Field("TotalFailed", &Statistics::TotalFailed)
        .Field("PassedLevels", &Statistics::PassedLevels)
        .Field("TotalCollisions", &Statistics::TotalCollisions)
        .Field("TotalScores", &Statistics::TotalScores)
        .Field("levelXpTXT", &Statistics::levelXpTXT)
        .Field("levelXP", &Statistics::levelXP)
        .Op("LoadState", &Statistics::LoadState);
}

}  // namespace furrow
