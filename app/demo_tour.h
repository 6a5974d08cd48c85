// DemoTour: what `furrow demo` plays once the garage is up: the way from the main panel through
// the level list and the chooser into a first level, then three more levels of both groups (one
// with the plough digging), each driven by the autopilot from its start to the stars, with a
// picture of every stage the HUD's objective line names.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace furrow {

class Game;
class FrameOutput;

struct DemoStop {
    int levelType;  // 0 with a trailer, 1 without
    int level;
    bool plough;  // dig with the plough the tractor carries
};

class DemoTour {
public:
    // The four levels the tour drives, in order: the first is chosen through the garage's menus.
    static const std::vector<DemoStop>& Stops();

    struct Result {
        DemoStop stop;
        std::vector<std::string> stages;  // the objective lines in the order they showed
        bool passed = false;
        int stars = 0;
    };

    // `output` draws only the frames that become pictures (none without a render folder); they
    // are numbered on from `picturesBefore`.
    DemoTour(Game& game, FrameOutput& output, std::string renderDir, int picturesBefore = 0);
    // From the garage's main panel; stops early when `stop` says so (a signal).
    std::vector<Result> Run(const std::function<bool()>& stop);

private:
    void Frames(float seconds);
    void Shot(const std::string& name);
    void Click(const std::string& path);
    Result Drive(int index, const DemoStop& stop);

    Game& game_;
    FrameOutput& output_;
    std::string renderDir_;
    std::function<bool()> stop_;
    int shots_ = 0;
};

}  // namespace furrow
