/*
 * Leads the player through an ordered list of checkpoints. A Checkpoint that is entered asks its
 * manager through Pass whether it is the current one; if so, the manager reveals the next, and the
 * checkpoint becomes the reset point and switches itself off. Meanwhile each checkpoint pulses in
 * height, with ScaleChange choosing the target and Ease moving towards it every frame.
 */
#include "missions/checkpoint_manager.h"

#include <algorithm>

#include "core/engine.h"
#include "core/time.h"
#include "core/transform.h"
#include "missions/stage_flags.h"
#include "missions/vehicle_reset.h"

namespace furrow {

// ---- CheckpointManager

void CheckpointManager::OnStart() {
    StartRoutine(HideAll());
}

Routine CheckpointManager::HideAll() {
    for (const auto& c : checkpoints) SetShown(c, false);
    co_await EndOfFrame();
}

void CheckpointManager::NextCheckpoint() {
    currentCheckpoint += 1;
    for (const auto& c : checkpoints) SetShown(c, false);
    // The index may run past the end: with three checkpoints, passing the last makes it 3 and
    // nothing is shown.
    if (currentCheckpoint >= 0 && currentCheckpoint < static_cast<int32_t>(checkpoints.size()))
        SetShown(checkpoints[currentCheckpoint], true);
}

bool CheckpointManager::Pass(const SceneObject& marker) {
    auto it = std::find_if(checkpoints.begin(), checkpoints.end(),
                           [&](const Ref<SceneObject>& c) { return c.Get() == &marker; });
    // A listed marker passes only in its turn: with currentCheckpoint 1, markers 0 and 2 are
    // refused. A marker that is not in the list is let through and still advances the count.
    if (it != checkpoints.end() && it - checkpoints.begin() != currentCheckpoint) return false;
    NextCheckpoint();
    return true;
}

void CheckpointManager::Register() {
    RegisterType<CheckpointManager>("CheckpointManager")
        .Field("currentCheckpoint", &CheckpointManager::currentCheckpoint)
        .Field("checkpoints", &CheckpointManager::checkpoints)
        .Op("NextCheckpoint", &CheckpointManager::NextCheckpoint);
}

// ---- Checkpoint

void Checkpoint::OnCreate() {
    man = Ref<CheckpointManager>(Object().GetComponentInParent<CheckpointManager>());
}

void Checkpoint::OnStart() {
    trans = &GetTransform();
    // Starts the target at the present height, so the first Ease has no distance to cover.
    sizeTemp = trans->LocalScale().y;
    Ease();
    StartRoutine(ScaleChange());
}

void Checkpoint::OnFrame() {
    Ease();
}

void Checkpoint::Ease() {
    if (!trans) return;
    const Vec3 s = trans->LocalScale();
    // Clamped so that a long frame lands on the target instead of overshooting. With a delta of
    // 0.02 and speed 5, t is 0.1, and a height of 1 heading for 2 becomes 1.1.
    const float t = std::clamp(Time::Delta() * speed, 0.0f, 1.0f);
    const float y = s.y + (sizeTemp - s.y) * t;
    // Nothing to write while the clock stands still: a frozen game rescales no trigger.
    if (y != s.y) trans->SetLocalScale({s.x, y, s.z});
}

Routine Checkpoint::ScaleChange() {
    while (true) {
        // The state picks this target and is then flipped for the next: false gives maxSize now
        // and minSize after delayTime.
        sizeTemp = state ? minSize : maxSize;
        state = !state;
        co_await Seconds(delayTime);
    }
}

void Checkpoint::OnTriggerEnter(Collider&) {
    if (!IsActiveAndEnabled()) return;
    if (CheckpointManager* m = man.Get()) {
        // A refused marker returns before the reset point is touched, so driving through one out
        // of turn changes nothing.
        if (!m->Pass(Object())) return;
    } else {
        LogOnce(saidNoManager_, "Checkpoint " + Object().Path() + " has no CheckpointManager.");
    }
    // A reset after this puts the tractor back here rather than at the start.
    if (auto* reset = Engine::Current().FindObjectOfType<VehicleReset>())
        reset->SetResetPoint(&Object());
    // Needed even though NextCheckpoint hides the listed markers, since one without a manager or
    // outside the list would otherwise stay and trigger again.
    Object().SetActive(false);
}

void Checkpoint::Register() {
    RegisterType<Checkpoint>("Checkpoint")
        .Field("maxSize", &Checkpoint::maxSize)
        .Field("minSize", &Checkpoint::minSize)
        .Field("delayTime", &Checkpoint::delayTime)
        .Field("speed", &Checkpoint::speed)
        .Field("sizeTemp", &Checkpoint::sizeTemp)
        .Field("state", &Checkpoint::state)
        .Field("man", &Checkpoint::man);
}

}  // namespace furrow
