// LevelListPage: the level list's pages. The list holds one button per level of the content; a
// page shows `perPage` of them. Left / Right, the mouse wheel, a swipe (touch or mouse drag) and
// the arrow buttons turn the page. Each button shows the level's stars and best time (its
// children "Stars/Star0".."Star2" and "Best"); the title names the chosen haul type.
#pragma once
#include <string>
#include <vector>

#include "core/math.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class LevelListPage : public Script {
public:
    std::vector<Ref<SceneObject>> entries;  // entry L is the button of level L
    int perPage = 5;
    Ref<Text> title;
    Ref<Text> pageText;
    Ref<Button> previousButton;
    Ref<Button> nextButton;
    float swipeShare = 0.08f;  // a swipe turns the page past this share of the screen width

    void OnEnable() override;
    void OnFrame() override;

    void NextPage();
    void PreviousPage();
    void ShowPage(int page);
    int Page() const { return page_; }
    int PageCount() const;

    // "Choose a level - with trailer"; a stored type other than 1 plays with a trailer.
    static std::string TitleFor(int levelType);
    // "Best 1:05" of a stored best time in seconds; empty when there is none.
    static std::string BestText(float seconds);

    static void Register();

private:
    void ShowResults();
    void Swipe();
    int page_ = 0;
    bool pressed_ = false;
    Vec2 pressedAt_;
};

}  // namespace furrow
