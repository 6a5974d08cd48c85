// The level's finish: the two-marker parking test in the bay, the 3-2-1 countdown, the rating by
// counted collisions with its rewards, the best remaining time, the next level unlocked; the
// optional time limit; obstacles that count collisions and fail the level at the fourth.
#pragma once
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/routine.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class Success;
class MeshRenderer;
class AudioSource;
struct AudioClip;
class Light;

class ParkingManager : public Script {
public:
    bool tFront = false;
    bool tBack = false;
    Ref<SceneObject> FinishMenu;
    Ref<Success> success;
    Ref<SceneObject> TimerCountMen;
    Ref<SceneObject> Controller;
    Ref<SceneObject> FailedMenu;
    Ref<Text> FailedReason;  // on the failure panel: why the level failed
    int32_t CollisionScore0 = 3;
    int32_t CollisionScore1 = 2;
    int32_t CollisionScore2 = 1;
    int32_t CollisionScore3 = 0;
    bool isFinish = false;
    bool FinisheD = false;
    bool Score = false;
    bool canLoadinnn = true;
    float endTime = 0;
    Ref<Text> CountDownText;
    int32_t CollisionCount = 0;
    Ref<MeshRenderer> ParkRenderer;
    Ref<AudioSource> AlarmSound;
    // The HUD's bump counter: shows the counted collisions; an Animator on it or a parent plays
    // its "Flash" clip at each one. Optional.
    Ref<Text> BumpText;
    Ref<SceneObject> star1;
    Ref<SceneObject> star2;
    Ref<SceneObject> star3;
    AssetRef<AudioClip> clipSucces;
    AssetRef<AudioClip> clipLost;
    Ref<AudioSource> As;
    bool timeLimit = false;
    Ref<SceneObject> TimeDownMenu;
    Ref<Text> _text;
    float seconds = 59;
    float minutes = 0;

    void OnStart() override;
    void OnFrame() override;

    void TimeDown();
    void TimeFailed();
    // A counted collision (from CollisionItem / CollisionItemCar).
    void CountCollision();
    // The fourth counted collision: the failure panel, and the player's vehicle stops.
    void CollisionsFailed();
    // A failure zone was entered (the player's vehicle left the map): fails the level as the
    // fourth collision does, with `reason` on the failure panel.
    void ZoneFailed(const std::string& reason);
    bool FinishPending() const { return static_cast<bool>(finishCheck_); }

    // How the level ended, decided once: the finish passes it, the time-out or the fourth
    // counted collision fails it, and whichever comes first stands.
    enum class Outcome { None, Passed, Failed };
    Outcome GetOutcome() const { return outcome_; }
    // Ended, or the player has chosen a scene change: from then on nothing is rated, failed or
    // counted, and the level cannot be paused; its panels are the only way on.
    bool HasEnded() const { return outcome_ != Outcome::None || leaving_; }
    // The player chose Continue, Retry or Exit: a pending finish is dropped. False when a scene
    // change was chosen already (one per level).
    bool Leave();
    // The index of the level this manager runs (its root's entry in the level loader above it;
    // without a loader, the stored "TruckLevelID") and the number of levels there (0: no loader).
    int LevelId() const;
    int LevelCount() const;

    // The manager of the level being played (on the active object tagged "Manager"), or null.
    static ParkingManager* Find();
    static void Register();

private:
    Routine Begin();
    Routine CheckTimeToFinisheD();
    // Decides the outcome; false when the level has ended already.
    bool End(Outcome outcome);
    void DropFinishCheck();
    void SetMarking(Color color);
    void PlayClip(const AssetRef<AudioClip>& clip);
    RoutineHandle finishCheck_;
    Outcome outcome_ = Outcome::None;
    bool leaving_ = false;
};

// A scene change chosen on one of the level's panels (Continue, Retry, Exit): true for the first
// choice in the level, which `manager` then holds to; `chosen` is the panel's own record, for a
// level without a manager.
bool ChooseSceneChange(ParkingManager* manager, bool& chosen);

enum class TriggerType { Front, Back };
FURROW_ENUM(TriggerType, "Front", "Back")

// On each of the bay's two trigger volumes.
class TriggerFrontBack : public Script {
public:
    Ref<ParkingManager> manager;
    TriggerType triggerType = TriggerType::Front;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    static void Register();
};

// On an obstacle: a collision with the player's vehicle counts once per 3 s.
class CollisionItem : public Script {
public:
    Ref<ParkingManager> triggerManager;
    bool CanCollid = false;

    void OnStart() override;
    void OnCollisionBegin(const Collision& collision) override;
    static void Register();

protected:
    // True when the collision counts against the player: not within the grace time, by the
    // player's vehicle, in a level still being played.
    bool Counts(const Collision& collision) const;
    // Counts it when it counts; true when it did.
    bool Count(const Collision& collision);

private:
    Routine Grace();
};

// On a parked car: as CollisionItem, and each counted hit starts its alarm lights and sound.
class CollisionItemCar : public CollisionItem {
public:
    std::vector<Ref<Light>> AlarmLights;
    float AlarmDelay = 1.0f;

    void OnCollisionBegin(const Collision& collision) override;
    static void Register();

private:
    Routine Alarm();
};

// A stand-alone time-limit display that fails the level of the manager on its own object.
class TimeDown : public Script {
public:
    Ref<Text> _text;
    float seconds = 59;
    float minutes = 0;

    void OnFrame() override;
    static void Register();

private:
    bool expired_ = false;
};

// The bay countdown's digit for `remaining` seconds of the 4 s wait: "3", "2", "1", never "0".
std::string CountdownDigit(float remaining);

// "02:05" style labels; the stand-alone display writes plain numbers ("2:5").
std::string TimeLabel(float minutes, float seconds, bool padded);

// One frame of a level's clock, shown on `label` (TimeLabel with `padded`): the seconds run down
// by `delta`; once they are out, a minute is taken and the seconds start again at 59, or, with no
// minute left, the clock stops at "0:00". True when the time is up.
bool TickClock(float& minutes, float& seconds, float delta, const Ref<Text>& label, bool padded);

}  // namespace furrow
