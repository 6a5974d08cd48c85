/*
 * One shared start routine drives the animals' clips, and each subclass differs only in the clip
 * name its constructor passes.
 */
#include "world/cow_clip_player.h"

#include "core/reflection.h"
#include "core/scene_object.h"

namespace furrow {

void CowClipPlayer::OnStart() {
    // Replaces whatever cowAnimation held before, including a reference loaded through the
    // registered field.
    cowAnimation = Object().GetComponent<Animator>();
    Animator* animator = cowAnimation.Get();
    if (!animator) return;
    animator->Play(clip_);
    animator->wrapMode = AnimatorWrapMode::Loop;
}

void cowgrazing::Register() {
    RegisterType<cowgrazing>("cowgrazing").Field("cowAnimation", &cowgrazing::cowAnimation);
}

void CowIdle::Register() {
    RegisterType<CowIdle>("CowIdle").Field("cowAnimation", &CowIdle::cowAnimation);
}

void Cowrest::Register() {
    RegisterType<Cowrest>("Cowrest").Field("cowAnimation", &Cowrest::cowAnimation);
}

}  // namespace furrow
