/*
 * Runs a parking level from its first frame to a single outcome. Trigger contacts set tFront and
 * tBack; while both hold, OnFrame keeps a four-second check pending, and CheckTimeToFinisheD then
 * books the pass. Failures arrive from a clock through TimeFailed, or from bumps and map bounds
 * through CollisionsFailed. Each outcome must first be accepted by End, which refuses a second
 * one, so rewards and totals are added once. CollisionItem and CollisionItemCar report bumps to
 * the manager, and TimeDown is a separate clock built on the same TickClock.
 */
#include "missions/parking_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/animator.h"
#include "core/engine.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "core/time.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "missions/stage_flags.h"
#include "missions/success.h"
#include "shell/level_loading.h"

namespace furrow {
namespace {
// An empty reference is skipped, so a level may leave out panels it does not use.
void Show(const Ref<SceneObject>& ref, bool on) {
    if (SceneObject* o = ref.Get()) o->SetActive(on);
}
void ShowTextObject(const Ref<Text>& ref, bool on) {
    if (Text* t = ref.Get()) t->Object().SetActive(on);
}
void SetText(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}
void Add(const std::string& key, int amount) {
    Store().AddInt(key, amount);
}

// "%g" of a float, as a general decimal format writes it.
std::string General(float value) {
    char buffer[32];
    // This format drops trailing zeros, so 5.0 becomes "5" and 2.5 stays "2.5".
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}
}  // namespace

// Each digit lasts 4/3 s: 3.0 s left gives ceil(2.25) = 3, 2.0 s gives ceil(1.5) = 2 and 1.0 s
// gives ceil(0.75) = 1.
std::string CountdownDigit(float remaining) {
    // The 4 s wait is shared out as 3, 2, 1 so the last digit a player sees is "1" and the
    // success panel follows it; a "0" would read as a finish that did not happen.
    int digit = static_cast<int>(std::ceil(remaining * 3.0f / 4.0f));
    // The clamp covers the ends: at 0 s or just past it the digit stays 1, and above 4 s it stays
    // 3.
    return std::to_string(std::clamp(digit, 1, 3));
}

// For 5 minutes and 7.8 seconds the padded form is "05:07" and the plain one "5:7", since seconds
// are rounded down.
std::string TimeLabel(float minutes, float seconds, bool padded) {
    std::string m = General(minutes);
    // The last frame of a minute takes the seconds just below 0; show 0, not "-1".
    std::string s = std::to_string(static_cast<long>(std::floor(std::max(0.0f, seconds))));
    if (padded) {
        if (minutes < 10) m = "0" + m;
        if (seconds < 10) s = "0" + s;
    }
    return m + ":" + s;
}

// Advances a clock held by the caller, who passes both parts by reference, and returns true once
// no time is left. A minute is borrowed on the frame after the seconds have run out: from 2
// minutes and 0 seconds the next call leaves 1 and 59.
bool TickClock(float& minutes, float& seconds, float delta, const Ref<Text>& label, bool padded) {
    if (seconds > 0) {
        seconds -= delta;
        SetText(label, TimeLabel(minutes, seconds, padded));
    } else if (minutes >= 1) {
        // A minute is taken; the label is not rewritten on this frame.
        seconds = 59;
        minutes -= 1;
    } else {
        minutes = 0;
        seconds = 0;
        SetText(label, "0:00");
    }
    // With no minutes left, the very frame that brings the seconds to 0 or below returns true; it
    // does not wait for the zeroing branch.
    return minutes <= 0 && seconds <= 0;
}

// ---- ParkingManager
// ------------------------------------------------------------------------------

void ParkingManager::OnStart() {
    StartRoutine(Begin());
}

Routine ParkingManager::Begin() {
    Show(TimeDownMenu, timeLimit);
    endTime = Time::GameTime() + 4;
    SetText(CountDownText, "3");
    // The source is created at run time, so PlayClip stays silent until this has run.
    auto* source = Object().AddComponent<AudioSource>();
    source->spatialBlend = 0;
    source->playOnCreate = false;
    source->loop = false;
    As = Ref<AudioSource>(source);
    co_await Seconds(0.03f);
}

void ParkingManager::SetMarking(Color color) {
    if (MeshRenderer* r = ParkRenderer.Get()) {
        MaterialPropertyBlock block;
        block.SetMainColor(color);
        r->SetPropertyBlock(block);
    }
}

void ParkingManager::PlayClip(const AssetRef<AudioClip>& clip) {
    if (AudioSource* source = As.Get(); source && clip) source->PlayOneShot(clip);
}

// Once the level has an outcome nothing below runs, so the marking, the countdown and the clock
// keep their last state.
void ParkingManager::OnFrame() {
    if (FinisheD || HasEnded()) return;
    float now = Time::GameTime();
    if (tFront && tBack) {
        // A pending check is never restarted while the vehicle stays parked.
        if (!finishCheck_) finishCheck_ = StartRoutine(CheckTimeToFinisheD());
        isFinish = true;
        SetMarking({0, 1, 0, 1});
        // This flag governs only the display of the countdown; the finish check runs either way.
        if (canLoadinnn) {
            Show(TimerCountMen, true);
            ShowTextObject(CountDownText, true);
        }
        // endTime stands still while the vehicle is parked. If the last unparked frame was at 20
        // s, endTime is 24, and at 22 s the 2 s left show as "2".
        SetText(CountDownText, CountdownDigit(endTime - now));
    } else {
        // Losing either contact cancels the wait, and moving endTime along with the clock makes
        // the next parking start again from the full 4 s.
        DropFinishCheck();
        isFinish = false;
        Show(TimerCountMen, false);
        endTime = now + 4;
        SetText(CountDownText, "3");
        SetMarking({1, 1, 1, 1});
    }
    // The level clock keeps running during the parking wait, so a time limit can still end the
    // level before the check completes.
    if (timeLimit) TimeDown();
}

Routine ParkingManager::CheckTimeToFinisheD() {
    co_await Seconds(4.0f);
    // The handle is cleared before End is called, because End stops whatever routine the handle
    // names, and here that would be this one.
    finishCheck_ = {};
    if (!isFinish || Score) co_return;
    // A failure that came first makes End return false, and no reward or progress is stored.
    if (!End(Outcome::Passed)) co_return;
    FinisheD = true;
    Score = true;
    // The result is filed under the level that was played, whatever the stored number says.
    int level = LevelId();
    int n = CollisionCount;
    // The test keeps the index within the four-entry arrays below; a fourth counted bump is sent
    // to CollisionsFailed instead.
    if (n <= 3) {
        const int rewards[] = {CollisionScore0, CollisionScore1, CollisionScore2, CollisionScore3};
        // One bump pays CollisionScore1, shows star2 and stores 2 stars. Three bumps pay
        // CollisionScore3, show no star, store no star count and play clipLost.
        const Ref<SceneObject>* stars[] = {&star3, &star2, &star1, nullptr};
        int reward = rewards[n];
        Add(keys::kCoins, reward);
        if (stars[n]) Show(*stars[n], true);
        if (n < 3) Store().SetInt(keys::Star(level), 3 - n);
        PlayClip(n < 3 ? clipSucces : clipLost);
        // The best time is the largest time left.
        float storedMinutes = Store().GetFloat(keys::TruckMinutes(level));
        float storedSeconds = Store().GetFloat(keys::TruckSeconds(level));
        // Seconds decide only when the minutes are equal. Against a stored 1:20, finishing with
        // 1:35 left rewrites the seconds, 2:05 rewrites both parts and 0:50 changes nothing.
        if (storedMinutes == minutes && storedSeconds != seconds && storedSeconds < seconds)
            Store().SetFloat(keys::TruckSeconds(level), seconds);
        if (storedMinutes < minutes) {
            Store().SetFloat(keys::TruckMinutes(level), minutes);
            Store().SetFloat(keys::TruckSeconds(level), seconds);
        }
        Add(keys::kLevelXP, reward);
        Time::SetScale(0);
    }
    Add(keys::kTotalPassed, 1);
    // Passing the last level opens nothing: the number of open levels stays within the list.
    int count = LevelCount();
    // A count of 0 means the level is in no loader's list, and then no upper limit applies. With
    // 10 levels, index 9 gives 10 < 10, so nothing opens.
    bool opensNext = count == 0 || level + 1 < count;
    // Level indexes start at 0, so only the newest open level matches: with 3 open, passing index
    // 2 opens a fourth, while replaying index 0 opens none.
    if (opensNext && level + 1 == Store().GetInt(keys::kTruckLevelNum)) {
        Add(keys::kTruckLevelNum, 1);
        Add(keys::kPassedLevels, 1);
    }
    Show(FinishMenu, true);
    if (Success* s = success.Get()) s->TractorParked();
    Show(TimerCountMen, false);
    ShowTextObject(CountDownText, false);
    Show(Controller, false);
    // Comes last so that the coins, stars, times and level counts changed above are all included.
    Store().Flush();
}

void ParkingManager::TimeDown() {
    if (TickClock(minutes, seconds, Time::Delta(), _text, true)) TimeFailed();
}

// Reached from this manager's own clock and from a TimeDown script on the same object; End lets
// only the first call through.
void ParkingManager::TimeFailed() {
    if (!End(Outcome::Failed)) return;
    PlayClip(clipLost);
    Show(FailedMenu, true);
    Add(keys::kTotalFailed, 1);
    Show(TimerCountMen, false);
    ShowTextObject(CountDownText, false);
    Show(Controller, false);
    SetEnabled(false);
    SetText(_text, "00:00");
    Time::SetScale(0);
    Store().Flush();
}

// Stopping the routine and emptying the handle belong together: OnFrame starts a new check only
// when the handle is empty.
void ParkingManager::DropFinishCheck() {
    if (finishCheck_) StopRoutine(finishCheck_);
    finishCheck_ = {};
}

// The first outcome stands. Dropping the pending check here keeps a parking wait that is still
// running from completing after a failure.
bool ParkingManager::End(Outcome outcome) {
    if (HasEnded()) return false;
    outcome_ = outcome;
    DropFinishCheck();
    return true;
}

// Returns true to the first caller only; ChooseSceneChange uses this to let a single scene change
// through.
bool ParkingManager::Leave() {
    if (leaving_) return false;
    leaving_ = true;
    DropFinishCheck();
    return true;
}

// Serves both bumps and leaving the map. Unlike TimeFailed it leaves the time scale alone and
// makes the player's body kinematic instead.
void ParkingManager::CollisionsFailed() {
    if (!End(Outcome::Failed)) return;
    Show(FailedMenu, true);
    Show(Controller, false);
    if (SceneObject* player = Engine::Current().FindWithTag("Player")) {
        if (auto* body = player->GetComponent<RigidBody>()) body->SetKinematic(true);
    }
    Add(keys::kTotalFailed, 1);
    // The manager stays, switched off, so that the pause menu and the panels see the outcome.
    SetEnabled(false);
}

void ParkingManager::ZoneFailed(const std::string& reason) {
    // Tested before the text is written, so a late call cannot replace the reason shown for an
    // outcome already reached.
    if (HasEnded()) return;
    SetText(FailedReason, reason);
    CollisionsFailed();
}

// The position in the parent loader's list comes first; the stored level number is used only when
// there is no loader or the level is not in its list.
int ParkingManager::LevelId() const {
    if (auto* loader = Object().GetComponentInParent<LevelLoader>()) {
        if (int index = loader->IndexOf(Object()); index >= 0) return index;
    }
    return Store().GetInt(keys::kTruckLevelID);
}

int ParkingManager::LevelCount() const {
    auto* loader = Object().GetComponentInParent<LevelLoader>();
    return loader && loader->IndexOf(Object()) >= 0 ? static_cast<int>(loader->Levels.size()) : 0;
}

ParkingManager* ParkingManager::Find() {
    SceneObject* o = Engine::Current().FindWithTag("Manager");
    return o ? o->GetComponent<ParkingManager>() : nullptr;
}

// Two latches work together: `chosen` stops a repeat by the same caller, and Leave stops a second
// caller that shares the manager. Without a manager only `chosen` applies, and it is set only when
// the change is granted.
bool ChooseSceneChange(ParkingManager* manager, bool& chosen) {
    if (chosen) return false;
    if (manager && !manager->Leave()) return false;
    chosen = true;
    return true;
}

void ParkingManager::CountCollision() {
    CollisionCount += 1;
    Add(keys::kTotalCollisions, 1);
    if (AudioSource* alarm = AlarmSound.Get()) alarm->Play();
    if (Text* counter = BumpText.Get()) {
        // The 4 in this text repeats the limit tested in CollisionItem::Count; the two have to
        // change together.
        counter->text = "Bumps: " + std::to_string(CollisionCount) + " / 4";
        if (auto* flash = counter->Object().GetComponentInParent<Animator>()) flash->Play("Flash");
    }
}

void ParkingManager::Register() {
    // The running state, such as outcome_, leaving_ and finishCheck_, is not registered and stays
    // internal to the class.
    RegisterType<ParkingManager>("ParkingManager")
        .Field("tFront", &ParkingManager::tFront)
        .Field("tBack", &ParkingManager::tBack)
        .Field("FinishMenu", &ParkingManager::FinishMenu)
        .Field("success", &ParkingManager::success)
        .Field("TimerCountMen", &ParkingManager::TimerCountMen)
        .Field("Controller", &ParkingManager::Controller)
        .Field("FailedMenu", &ParkingManager::FailedMenu)
        .Field("FailedReason", &ParkingManager::FailedReason)
        .Field("CollisionScore0", &ParkingManager::CollisionScore0)
        .Field("CollisionScore1", &ParkingManager::CollisionScore1)
        .Field("CollisionScore2", &ParkingManager::CollisionScore2)
        .Field("CollisionScore3", &ParkingManager::CollisionScore3)
        .Field("isFinish", &ParkingManager::isFinish)
        .Field("FinisheD", &ParkingManager::FinisheD)
        .Field("Score", &ParkingManager::Score)
        .Field("canLoadinnn", &ParkingManager::canLoadinnn)
        .Field("endTime", &ParkingManager::endTime)
        .Field("CountDownText", &ParkingManager::CountDownText)
        .Field("CollisionCount", &ParkingManager::CollisionCount)
        .Field("ParkRenderer", &ParkingManager::ParkRenderer)
        .Field("AlarmSound", &ParkingManager::AlarmSound)
        .Field("BumpText", &ParkingManager::BumpText)
        .Field("star1", &ParkingManager::star1)
        .Field("star2", &ParkingManager::star2)
        .Field("star3", &ParkingManager::star3)
        .Field("clipSucces", &ParkingManager::clipSucces)
        .Field("clipLost", &ParkingManager::clipLost)
        .Field("timeLimit", &ParkingManager::timeLimit)
        .Field("TimeDownMenu", &ParkingManager::TimeDownMenu)
        .Field("_text", &ParkingManager::_text)
        .Field("seconds", &ParkingManager::seconds)
        .Field("minutes", &ParkingManager::minutes)
        .Op("TimeDown", &ParkingManager::TimeDown)
        .Op("TimeFailed", &ParkingManager::TimeFailed);
}

// ---- TriggerFrontBack
// ----------------------------------------------------------------------------

void TriggerFrontBack::OnTriggerEnter(Collider& other) {
    // The same helper serves enter and exit: it is told whether this is the back trigger and
    // whether contact begins, and receives both of the manager's flags.
    if (ParkingManager* m = manager.Get())
        MarkContact(other, triggerType == TriggerType::Back, true, m->tFront, m->tBack);
}

void TriggerFrontBack::OnTriggerExit(Collider& other) {
    if (ParkingManager* m = manager.Get())
        MarkContact(other, triggerType == TriggerType::Back, false, m->tFront, m->tBack);
}

void TriggerFrontBack::Register() {
    RegisterType<TriggerFrontBack>("TriggerFrontBack")
        .Field("manager", &TriggerFrontBack::manager)
        .Field("triggerType", &TriggerFrontBack::triggerType);
}

// ---- CollisionItem
// -------------------------------------------------------------------------------

void CollisionItem::OnStart() {
    SceneObject* manager = Engine::Current().FindWithTag("Manager");
    triggerManager =
        Ref<ParkingManager>(manager ? manager->GetComponent<ParkingManager>() : nullptr);
}

bool CollisionItem::Counts(const Collision& collision) const {
    ParkingManager* m = triggerManager.Get();
    // The object carrying the rigid body is preferred, so a hit on a part of the vehicle is judged
    // by the tag on its body.
    SceneObject* other =
        collision.rigidbody ? &collision.rigidbody->Object() : collision.object.Get();
    // CanCollid works in reverse of its name: while it is true, contacts do not count.
    return !CanCollid && m && !m->HasEnded() && other && other->CompareTag("Player");
}

// Contacts with the same item at 0 s, 1 s and 3.5 s count twice, because the grace time swallows
// the middle one. Each item holds its own CanCollid, so hitting a different item counts at once.
bool CollisionItem::Count(const Collision& collision) {
    bool counted = Counts(collision);
    if (counted) {
        ParkingManager* m = triggerManager.Get();
        m->CountCollision();
        CanCollid = true;
        StartRoutine(Grace());
        // Tested after CountCollision has raised the total, so the fourth bump itself fails the
        // level.
        if (m->CollisionCount >= 4) m->CollisionsFailed();
    }
    Store().Flush();
    return counted;
}

Routine CollisionItem::Grace() {
    co_await Seconds(3.0f);
    CanCollid = false;
}

void CollisionItem::OnCollisionBegin(const Collision& collision) {
    Count(collision);
}

void CollisionItem::Register() {
    RegisterType<CollisionItem>("CollisionItem")
        .Field("triggerManager", &CollisionItem::triggerManager)
        .Field("CanCollid", &CollisionItem::CanCollid);
}

// Counts has to be asked before Count, which sets CanCollid and so makes Counts false for the same
// contact.
void CollisionItemCar::OnCollisionBegin(const Collision& collision) {
    // The alarm starts with the count, before the grace time and the failure test.
    if (Counts(collision)) StartRoutine(Alarm());
    Count(collision);
}

Routine CollisionItemCar::Alarm() {
    // The loop has no exit of its own. The lights switch at once and the sound follows after the
    // delay; with an AlarmDelay of 0.5 s, one run takes 1 s for a full on and off cycle.
    while (true) {
        for (auto& light : AlarmLights) {
            if (Light* l = light.Get()) l->SetEnabled(!l->IsEnabled());
        }
        co_await Seconds(AlarmDelay);
        if (auto* source = GetComponent<AudioSource>()) source->Play();
    }
}

void CollisionItemCar::Register() {
    // Naming CollisionItem as the base ties this type to the fields registered there, so only the
    // alarm's own are listed.
    RegisterType<CollisionItemCar, CollisionItem>("CollisionItemCar")
        .Field("AlarmLights", &CollisionItemCar::AlarmLights)
        .Field("AlarmDelay", &CollisionItemCar::AlarmDelay);
}

// ---- TimeDown
// ------------------------------------------------------------------------------------

void TimeDown::OnFrame() {
    // This clock has its own stop flag, so TimeFailed is called once even though the script stays
    // enabled.
    if (expired_) return;
    if (TickClock(minutes, seconds, Time::Delta(), _text, false)) {
        expired_ = true;
        // The manager is looked for on this same object; without one, the clock just stops.
        if (auto* manager = GetComponent<ParkingManager>()) manager->TimeFailed();
    }
}

void TimeDown::Register() {
    RegisterType<TimeDown>("TimeDown")
        .Field("_text", &TimeDown::_text)
        .Field("seconds", &TimeDown::seconds)
        .Field("minutes", &TimeDown::minutes);
}

}  // namespace furrow
