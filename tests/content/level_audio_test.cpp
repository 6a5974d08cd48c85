// The level's sound mix as the mixer renders it: the tractor's engine over the ambient bed, and
// the click of a button.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/game.h"
#include "core/engine.h"
#include "core/scene_object.h"
#include "core/ui.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/vehicle.h"

namespace furrow::test {
namespace {

class LevelAudio : public ::testing::Test {
protected:
    void SetUp() override {
        AudioMixer::Get().StopAll();
        e.Store().SetInt("TruckLevelID", 0);
        e.Store().SetInt("LevelType", 1);
        ASSERT_TRUE(game.Start("MainLevel"));
        Run(0.5f);
        ambient = e.ActiveScene().FindPath("Ambient")->GetComponent<AudioSource>();
        SceneObject* player = e.FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        engine = player->GetComponent<AudioSource>();
        vehicle = player->GetComponent<vehicle::Vehicle>();
        ASSERT_NE(ambient, nullptr);
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(vehicle, nullptr);
    }
    void TearDown() override {
        vehicle::InputManager::Instance().ClearScriptedInput();
        AudioMixer::Get().StopAll();
    }
    // Runs the game for `seconds`, mixing along in step; the RMS of both channels of the mix.
    double Run(float seconds) {
        const int perFrame = AudioMixer::kSampleRate / 60;
        std::vector<float> buffer(static_cast<size_t>(perFrame) * 2);
        double sum = 0;
        size_t count = 0;
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            game.Frame(1.0f / 60);
            AudioMixer::Get().MixInto(buffer.data(), perFrame);
            for (float v : buffer) sum += static_cast<double>(v) * v;
            count += buffer.size();
        }
        return std::sqrt(sum / static_cast<double>(count));
    }
    // Only `on` sounds, for `seconds`.
    double Alone(AudioSource* on, float seconds) {
        for (AudioSource* s : {ambient, engine}) s->mute = s != on;
        return Run(seconds);
    }

    Game game{GameConfig{}};
    Engine& e = game.GetEngine();
    AudioSource* ambient = nullptr;
    AudioSource* engine = nullptr;
    vehicle::Vehicle* vehicle = nullptr;
};

TEST_F(LevelAudio, TheEngineAtFullThrottleStandsWellAboveTheAmbientBed) {
    double bed = Alone(ambient, 1);
    double idle = Alone(engine, 1);
    float idlePitch = engine->pitch;
    vehicle::InputManager::Instance().SetScriptedInput(1, 0, 0, 0);
    Alone(engine, 1.5f);  // the revs build
    double full = Alone(engine, 1);
    EXPECT_GT(bed, 0.005) << "the bed is heard";
    // 12 dB over the bed at full throttle; clearly louder and higher than at idle.
    EXPECT_GT(full, 4 * bed) << "engine " << full << ", bed " << bed;
    EXPECT_GT(full, 1.6 * idle) << "full " << full << ", idle " << idle;
    EXPECT_GT(engine->pitch, idlePitch + 0.3f);
    EXPECT_LT(full, 0.9) << "no clipping";
    // Letting go: the note falls back as the revs drop.
    vehicle::InputManager::Instance().SetScriptedInput(0, 0, 0, 1);
    Alone(engine, 3);
    EXPECT_LT(engine->pitch, idlePitch + 0.2f);
}

TEST_F(LevelAudio, AButtonClickIsHeardOverTheBed) {
    double bed = Alone(ambient, 0.5f);
    for (AudioSource* s : {ambient, engine}) s->mute = true;
    Run(0.1f);
    auto* button = e.ActiveScene().FindPath("HUD/PauseButton")->GetComponent<Button>();
    ASSERT_TRUE(button->Click());
    double click = Run(1.0f / 60);  // the frame the click lands in
    EXPECT_GT(click, 2 * bed) << "click " << click << ", bed " << bed;
}

}  // namespace
}  // namespace furrow::test
