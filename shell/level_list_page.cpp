/*
 * Splits a list of level buttons into pages and fills in each button's stars and best time from
 * the store. OnEnable reads the stored results and picks the first page to show; after that, keys,
 * wheel, swipes and the arrow buttons all end in ShowPage, which clamps the page and updates the
 * visible entries, counter and arrows.
 */
#include "shell/level_list_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/input.h"
#include "core/reflection.h"
#include "core/screen.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/transform.h"

namespace furrow {
namespace {
const Color kEarned{1.0f, 0.78f, 0.15f, 1.0f};
const Color kNotEarned{1.0f, 1.0f, 1.0f, 0.22f};

template <class T>
T* ChildComponent(SceneObject& entry, const char* path) {
    Transform* t = entry.GetTransform().Find(path);
    // A missing child gives null, so an entry may leave out its stars or best time.
    return t ? t->Object().GetComponent<T>() : nullptr;
}
}  // namespace

std::string LevelListPage::TitleFor(int levelType) {
    return levelType == 1 ? "Choose a level - without trailer" : "Choose a level - with trailer";
}

std::string LevelListPage::BestText(float seconds) {
    // Written as a negated comparison so that NaN is rejected too; isfinite then rejects infinity.
    if (!(seconds > 0) || !std::isfinite(seconds)) return "";
    // The cap of 5999 seconds is 99:59, which keeps minutes to two digits. 64.6 rounds to 65 and
    // gives "Best 1:05".
    const int whole = static_cast<int>(std::min(5999.0f, std::round(seconds)));
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "Best %d:%02d", whole / 60, whole % 60);
    return buffer;
}

int LevelListPage::PageCount() const {
    const int per = std::max(1, perPage);
    // Rounds up: 11 entries at 5 per page give 15 / 5 = 3 pages. An empty list still counts as one
    // page, so the clamp in ShowPage has a valid range.
    return std::max(1, (static_cast<int>(entries.size()) + per - 1) / per);
}

void LevelListPage::OnEnable() {
    // Drops a press begun before the page was last hidden, which a later release would otherwise
    // complete as a swipe.
    pressed_ = false;
    if (Text* t = title.Get()) t->text = TitleFor(Store().GetInt(keys::kLevelType));
    ShowResults();
    // Open on the page of the newest open level.
    const int open = std::clamp(Store().GetInt(keys::kTruckLevelNum), 1,
                                std::max(1, static_cast<int>(entries.size())));
    // The stored number counts from 1 and pages from 0: with 5 per page, level 5 opens page 0 and
    // level 6 opens page 1.
    ShowPage((open - 1) / std::max(1, perPage));
}

void LevelListPage::ShowResults() {
    for (size_t i = 0; i < entries.size(); ++i) {
        SceneObject* entry = entries[i].Get();
        if (!entry) continue;
        const int level = static_cast<int>(i);
        const int stars = Store().GetInt(keys::Star(level));
        for (int s = 0; s < 3; ++s) {
            const std::string path = "Stars/Star" + std::to_string(s);
            // With 2 stars stored, Star0 and Star1 are lit and Star2 is dimmed.
            if (Image* star = ChildComponent<Image>(*entry, path.c_str()))
                star->color = s < stars ? kEarned : kNotEarned;
        }
        if (Text* best = ChildComponent<Text>(*entry, "Best"))
            best->text = BestText(Store().GetFloat(keys::BestTime(level)));
    }
}

void LevelListPage::ShowPage(int page) {
    const int per = std::max(1, perPage);
    // Clamping here lets NextPage and PreviousPage step blindly: past either end, the same page is
    // shown again.
    page_ = std::clamp(page, 0, PageCount() - 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (SceneObject* entry = entries[i].Get())
            entry->SetActive(static_cast<int>(i) / per == page_);
    }
    if (Text* t = pageText.Get())
        t->text = std::to_string(page_ + 1) + " / " + std::to_string(PageCount());
    if (Button* b = previousButton.Get()) b->interactable = page_ > 0;
    if (Button* b = nextButton.Get()) b->interactable = page_ + 1 < PageCount();
}

void LevelListPage::NextPage() {
    ShowPage(page_ + 1);
}

void LevelListPage::PreviousPage() {
    ShowPage(page_ - 1);
}

void LevelListPage::OnFrame() {
    // Each input is handled separately, so a key press and a wheel step in the same frame turn two
    // pages.
    if (Input::GetKeyDown(Key::Right)) NextPage();
    if (Input::GetKeyDown(Key::Left)) PreviousPage();
    const float wheel = Input::GetAxis("Mouse ScrollWheel");
    if (wheel < 0) NextPage();
    if (wheel > 0) PreviousPage();
    Swipe();
}

void LevelListPage::Swipe() {
    // The first touch is the pointer; without touches the left mouse button is (as buttons see it).
    bool down = false, up = false;
    Vec2 at = Input::PointerPosition();
    if (Input::TouchCount() > 0) {
        const Touch t = Input::GetTouch(0);
        at = t.position;
        down = t.phase == TouchPhase::Began;
        up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    } else {
        down = Input::GetKeyDown(Key::Mouse0);
        up = Input::GetKeyUp(Key::Mouse0);
    }
    if (down) {
        pressed_ = true;
        pressedAt_ = at;
    }
    // A release counts only if its press was seen here while the page was enabled.
    if (!up || !pressed_) return;
    pressed_ = false;
    const float dx = at.x - pressedAt_.x, dy = at.y - pressedAt_.y;
    // The drag must be long enough and at least as wide as it is tall. With a share of 0.08 on a
    // screen 1000 wide, 80 is the least: a dx of -120 with a dy of 40 turns the page, but with a
    // dy of 150 it does not.
    if (std::abs(dx) < swipeShare * static_cast<float>(Screen::Width()) ||
        std::abs(dx) < std::abs(dy))
        return;
    // Dragging left pulls the next page in from the right.
    if (dx < 0)
        NextPage();
    else
        PreviousPage();
}

void LevelListPage::Register() {
    RegisterType<LevelListPage>("LevelListPage")
        .Field("entries", &LevelListPage::entries)
        .Field("perPage", &LevelListPage::perPage)
        .Field("title", &LevelListPage::title)
        .Field("pageText", &LevelListPage::pageText)
        .Field("previousButton", &LevelListPage::previousButton)
        .Field("nextButton", &LevelListPage::nextButton)
        .Field("swipeShare", &LevelListPage::swipeShare)
        .Op("NextPage", &LevelListPage::NextPage)
        .Op("PreviousPage", &LevelListPage::PreviousPage)
        .Op("ShowPage", &LevelListPage::ShowPage);
}

}  // namespace furrow
