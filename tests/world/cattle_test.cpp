// The cattle's idle scripts on jointed animals: each plays its clip in a loop, and the clip's
// rotation keys turn the head and legs (children of the animal) through the real animator.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game.h"
#include "core/animator.h"
#include "core/engine.h"
#include "core/scene_object.h"
#include "tests/support/content_dir.h"
#include "tests/support/log_capture.h"
#include "world/cow_clip_player.h"

namespace furrow {
namespace {

// An animal of the given script whose every clip nods the head 0 → 40 → 0 degrees over 2 s
// (with the data's loop flag off: the script must make it loop) and swings a leg.
std::string Herd(const std::string& script) {
    // The clips differ only in name, so a script that picks the wrong one shows up in
    // CurrentClip() and not in the pose.
    std::string clips;
    for (const char* name : {"Eating", "Mastticate", "Rest"}) {
        if (!clips.empty()) clips += ",";
        // Each key is a time in seconds followed by three angles in degrees. The leg goes from −10
        // to 10 over the two seconds, so its pose differs at every moment of the clip, while the
        // head passes 20 twice.
        clips += std::string(R"({"name": ")") + name + R"(", "length": 2, "loop": false, "tracks": [
            {"path": "Neck/Head", "rotation": [[0, 0, 0, 0], [1, 40, 0, 0], [2, 0, 0, 0]]},
            {"path": "LegFL", "rotation": [[0, -10, 0, 0], [2, 10, 0, 0]]}]})";
    }
    // Track paths start below the animal, so "Neck/Head" is the Head inside Neck.
    return R"({"objects": [{"name": "Cow", "components": [{"type": "Animator", "fields": {"clips": [)" +
           clips + R"(]}}, {"type": ")" + script + R"("}], "children": [
        {"name": "Neck", "position": [0, 1.2, 0.8], "children": [{"name": "Head"}]},
        {"name": "LegFL", "position": [-0.3, 0.7, 0.6]}]}]})";
}

struct CowCase {
    const char* script;
    const char* clip;
};

class CattleTest : public ::testing::TestWithParam<CowCase> {
protected:
    void Load(const std::string& sceneText) {
        // The scene text names its components by type, so the types are registered before it is
        // loaded.
        RegisterGameTypes();
        content.Scene("Meadow", "meadow.json", sceneText);
        EngineOptions options;
        options.contentDir = content.Path();
        engine = std::make_unique<Engine>(options, nullptr);
        ASSERT_TRUE(engine->LoadSceneNow("Meadow")) << log.All();
        cow = engine->ActiveScene().FindPath("Cow");
        ASSERT_NE(cow, nullptr);
    }
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame, so a product just under a whole number loses
        // none: 0.5 s is 30 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) engine->RunFrame(1 / 60.f);
    }
    float Pitch(const char* path) {
        float x = cow->GetTransform().Find(path)->LocalEulerAngles().x;
        // Brings an angle such as 355 back to −5, so that small backward swings compare directly.
        return x > 180 ? x - 360 : x;
    }

    // Members are destroyed in reverse order: the engine goes first, while the content folder and
    // the log capture still exist.
    test::LogCapture log;
    test::ContentDir content;
    std::unique_ptr<Engine> engine;
    // Owned by the engine's scene, so it is valid only while that scene is loaded.
    SceneObject* cow = nullptr;
};

TEST_P(CattleTest, PlaysItsClipInALoopAndTurnsTheHeadAndLegs) {
    Load(Herd(GetParam().script));
    // A quarter of the way through, the head is halfway to 40, at 20, and the leg is at −10 + 20 ·
    // 0.25 = −5.
    Run(0.5f);
    Animator* animator = cow->GetComponent<Animator>();
    EXPECT_EQ(animator->CurrentClip(), GetParam().clip);
    EXPECT_NEAR(Pitch("Neck/Head"), 20, 0.2f);
    EXPECT_NEAR(Pitch("LegFL"), -5, 0.2f);
    // The parts' positions are not keyed and stay where the model put them.
    EXPECT_NEAR(cow->GetTransform().Find("Neck")->LocalPosition().z, 0.8f, 1e-5f);
    Run(1.0f);
    EXPECT_NEAR(Pitch("Neck/Head"), 20, 0.2f);  // on the way back down at 1.5 s
    // Now 2.5 s in, which wraps to 0.5 s. The leg is the telling check: held at the clip's end it
    // would stand at 10, not −5.
    Run(1.0f);
    EXPECT_TRUE(animator->IsPlaying());  // past the clip's end: looping
    EXPECT_NEAR(Pitch("Neck/Head"), 20, 0.2f);
    EXPECT_NEAR(Pitch("LegFL"), -5, 0.2f);
}

// Names each case after its script instead of an index; gtest takes only letters, digits and
// underscores here.
INSTANTIATE_TEST_SUITE_P(EachScript, CattleTest,
                         ::testing::Values(CowCase{"cowgrazing", "Eating"},
                                           CowCase{"CowIdle", "Mastticate"},
                                           CowCase{"Cowrest", "Rest"}),
                         [](const auto& info) { return std::string(info.param.script); });

// Lets TEST_F use the same helpers. These tests have no parameter, so they must not call
// GetParam().
class CattleDataTest : public CattleTest {};

TEST_F(CattleDataTest, WithoutAnAnimatorOrItsClipTheAnimalStandsStill) {
    // Cow has an Animator, but its one clip is not the "Eating" that cowgrazing plays; Bare has a
    // script and no Animator at all.
    Load(R"({"objects": [{"name": "Cow", "components": [{"type": "cowgrazing"},
        {"type": "Animator", "fields": {"clips": [{"name": "Walk", "tracks": [
            {"path": "Head", "rotation": [[0, 0, 0, 0], [1, 40, 0, 0]]}]}]}}],
        "children": [{"name": "Head"}]},
        {"name": "Bare", "components": [{"type": "CowIdle"}]}]})");
    Run(0.5f);
    EXPECT_FALSE(cow->GetComponent<Animator>()->IsPlaying());
    EXPECT_EQ(Pitch("Head"), 0);
    auto* bare = engine->ActiveScene().FindPath("Bare")->GetComponent<CowIdle>();
    EXPECT_FALSE(bare->cowAnimation.IsValid());
    // Neither gap counts as an error in the log.
    EXPECT_TRUE(log.Errors().empty()) << log.All();
}

TEST_F(CattleDataTest, AMissingPartIsLeftOutAndTheOthersMove) {
    Load(R"({"objects": [{"name": "Cow", "components": [{"type": "Cowrest"},
        {"type": "Animator", "fields": {"clips": [{"name": "Rest", "length": 2, "tracks": [
            {"path": "Tail", "rotation": [[0, 0, 0, 0], [1, 40, 0, 0]]},
            {"path": "Head", "rotation": [[0, 0, 0, 0], [1, 40, 0, 0]]}]}]}}],
        "children": [{"name": "Head"}]}]})");
    Run(0.5f);
    // Half a second into a one-second rise to 40 gives 20, so the track after the missing part
    // still plays.
    EXPECT_NEAR(Pitch("Head"), 20, 0.2f);
    EXPECT_NE(log.All().find("\"Tail\""), std::string::npos) << log.All();
}

TEST_F(CattleDataTest, BadTracksAreReportedWithTheClip) {
    // The three faults are an object where a list belongs, a track without a path, and a key of
    // three numbers instead of four.
    for (const char* tracks : {R"("tracks": {"path": "Head"})", R"("tracks": [{"rotation": []}])",
                               R"("tracks": [{"path": "Head", "rotation": [[0, 1, 2]]}])"}) {
        // The same name and file are used each round, so each scene replaces the one before.
        content.Scene(
            "Bad", "bad.json",
            std::string(R"({"objects": [{"name": "Cow", "components": [{"type": "Animator",
            "fields": {"clips": [{"name": "Eating", )") +
                tracks + "}]}}]}]}");
        RegisterGameTypes();
        EngineOptions options;
        options.contentDir = content.Path();
        Engine e(options, nullptr);
        // Cleared so that a report from an earlier round cannot satisfy this one's check.
        log.Clear();
        e.LoadSceneNow("Bad");
        EXPECT_NE(log.All().find("clip \"Eating\""), std::string::npos) << tracks << "\n"
                                                                        << log.All();
    }
}

}  // namespace
}  // namespace furrow
