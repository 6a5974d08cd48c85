/*
 * Plays a fixed list of levels through the real game, stepping it 1/60 second at a time, and
 * reports how each went. Run reaches the first level by clicking through the menus and the later
 * ones by storing the level keys and loading the scene. Drive then hands over to the autopilot and
 * watches the HUD until the finish panel shows. Drawing is off during the tour except inside Shot,
 * which turns it on for one extra frame. Run must store stop_ before anything else, since Frames
 * and Drive call it as they step.
 */
#include "app/demo_tour.h"

#include <algorithm>
#include <iostream>

#include "app/frame_output.h"
#include "app/game.h"
#include "core/engine.h"
#include "core/scene_object.h"
#include "core/store_keys.h"
#include "core/ui.h"
#include "packages/vehicle/autopilot.h"

namespace furrow {
namespace {
constexpr float kFrame = 1.0f / 60.0f;

// "Drive through the checkpoints 2 / 3" -> "drive-through-the-checkpoints-2-of-3".
std::string Slug(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '/') {
            out += "of";
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += c;
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (!out.empty() && out.back() != '-') {
            // A run of other characters gives a single dash, and none at the front; the loop below
            // drops one left at the end.
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

bool ActiveAt(Engine& engine, const std::string& path) {
    SceneObject* o = engine.ActiveScene().FindPath(path);
    return o && o->IsActiveInHierarchy();
}
}  // namespace

const std::vector<DemoStop>& DemoTour::Stops() {
    static const std::vector<DemoStop> stops = {
        {1, 0, true},   // the farm lane, ploughing on the way
        {0, 0, false},  // hitch, checkpoints, loading
        {1, 7, false},  // the village's narrow street
        {0, 3, false},  // the longest of the first trailer levels
    };
    return stops;
}

DemoTour::DemoTour(Game& game, FrameOutput& output, std::string renderDir, int picturesBefore)
    : game_(game), output_(output), renderDir_(std::move(renderDir)), shots_(picturesBefore) {}

// Rounds to whole frames, so 0.3 seconds is 18 of them. An empty stop_ would throw when called
// here.
void DemoTour::Frames(float seconds) {
    Engine& engine = game_.GetEngine();
    for (int f = 0;
         f < static_cast<int>(seconds * 60 + 0.5f) && !engine.QuitRequested() && !stop_(); ++f)
        game_.Frame(kFrame);
}

void DemoTour::Shot(const std::string& name) {
    // Returns before stepping the game, so a tour with pictures plays one more frame per picture
    // than one without.
    if (!output_.HasPictures() || renderDir_.empty()) return;
    output_.SetDrawing(true);
    game_.Frame(kFrame);
    // The number is used up even when the write fails. With picturesBefore at 3, the first picture
    // is "4-level-list.png".
    std::string path = renderDir_ + "/" + std::to_string(++shots_) + "-" + name + ".png";
    if (output_.Screenshot(path)) std::cout << "picture: " << path << "\n";
    output_.SetDrawing(false);
}

// A missing button is only printed, not reported to the caller; Run notices a failed way in by the
// scene name.
void DemoTour::Click(const std::string& path) {
    SceneObject* o = game_.GetEngine().ActiveScene().FindPath(path);
    auto* button = o ? o->GetComponent<Button>() : nullptr;
    std::cout << "click: " << path << (button && button->Click() ? "" : " (not there)") << "\n";
}

std::vector<DemoTour::Result> DemoTour::Run(const std::function<bool()>& stop) {
    stop_ = stop;
    output_.SetDrawing(false);
    Engine& engine = game_.GetEngine();
    std::vector<Result> results;
    const auto& stops = Stops();
    for (size_t i = 0; i < stops.size() && !stop_(); ++i) {
        const DemoStop& s = stops[i];
        if (i == 0) {
            // The way a player goes: haul type, level, tractor.
            Click("Canvas/MainPanel/Play");
            Frames(0.3f);
            Click(s.levelType == 1 ? "Canvas/LevelTypePanel/WithoutTrailer"
                                   : "Canvas/LevelTypePanel/WithTrailer");
            Frames(0.3f);
            Shot("level-list");
            Click("Canvas/LevelList/Level" + std::to_string(s.level));
            Frames(0.5f);
            Shot("tractor");
            Click("Canvas/CarSelect/Buttons/Choose");
            Frames(1.0f);
        } else {
            // The next level as the list would start it: its group and number stored, the level
            // scene loaded again.
            engine.Store().SetInt(keys::kLevelType, s.levelType);
            engine.Store().SetInt(keys::kTruckLevelID, s.level);
            // Raises the stored number but does not lower it: level 7 makes it at least 8, and a
            // stored 12 stays 12.
            engine.Store().SetInt(
                keys::kTruckLevelNum,
                std::max(engine.Store().GetInt(keys::kTruckLevelNum), s.level + 1));
            engine.LoadSceneNow("MainLevel");
            Frames(0.5f);
        }
        std::cout << "scene = " << engine.ActiveSceneName() << "\n";
        // Leaving here makes the results shorter than Stops(). A drive that was not passed still
        // counts as a result, as the last one.
        if (engine.ActiveSceneName() != "MainLevel") break;
        results.push_back(Drive(static_cast<int>(i) + 1, s));
        if (!results.back().passed) break;
    }
    output_.SetDrawing(true);
    return results;
}

DemoTour::Result DemoTour::Drive(int index, const DemoStop& stop) {
    Engine& engine = game_.GetEngine();
    Result result{stop, {}, false, 0};
    // Both numbers count from one, so the third stop, {1, 7}, is "level3-tractor8".
    const std::string name = "level" + std::to_string(index) + "-" +
                             (stop.levelType == 0 ? "trailer" : "tractor") +
                             std::to_string(stop.level + 1);
    Frames(0.5f);
    Shot(name + "-start");
    if (stop.plough)
        Click((stop.levelType == 0 ? "TrailerLevels" : "Levels") + std::string("/Level") +
              std::to_string(stop.level) + "/PloughHud/Dig");
    // Without a route the drive still runs, until the finish panel, a stop, a quit or the frame
    // limit ends it.
    std::cout << "autopilot: " << (vehicle::Autopilot::SetForActiveLevel(true) ? "on" : "no route")
              << "\n";
    SceneObject* objective = engine.ActiveScene().FindPath("HUD/Objective/Label");
    bool countdown = false;
    // The limit of 10800 frames is three minutes of play. Frames stepped inside Shot and Frames
    // are not counted in f, so a drive can last slightly longer.
    for (int f = 0; f < 60 * 180 && !stop_() && !engine.QuitRequested(); ++f) {
        game_.Frame(kFrame);
        if (stop.plough && f == 60 * 6) Shot(name + "-ploughing");
        const Text* line = objective ? objective->GetComponent<Text>() : nullptr;
        if (line && objective->IsActiveInHierarchy() && !line->text.empty() &&
            (result.stages.empty() || result.stages.back() != line->text)) {
            // Compared only with the last stage, so a line that stays up is recorded once, and one
            // that returns after another is recorded again.
            result.stages.push_back(line->text);
            Shot(name + "-" + Slug(line->text));
        }
        if (!countdown && ActiveAt(engine, "HUD/Countdown")) {
            countdown = true;
            Frames(1.5f);
            Shot(name + "-countdown");
        }
        if (ActiveAt(engine, "HUD/Finish")) {
            result.passed = true;
            break;
        }
    }
    Frames(0.5f);
    result.stars = engine.Store().GetInt(keys::Star(stop.level));
    std::cout << "level " << stop.level << (stop.levelType == 0 ? " with" : " without")
              << " trailer: "
              << (result.passed ? "passed, stars " + std::to_string(result.stars) : "not passed")
              << ", coins " << engine.Store().GetInt(keys::kCoins) << "\n";
    if (result.passed) Shot(name + "-stars");
    return result;
}

}  // namespace furrow
