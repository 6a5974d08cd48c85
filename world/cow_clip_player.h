// The cattle's idle scripts: on its first frame each takes its object's Animator into
// cowAnimation, plays its own clip and sets the animator to loop it. Without an animator, or
// without a clip of that name, the animal stands still; nothing is reported.
#pragma once
#include "core/animator.h"
#include "core/handle.h"
#include "core/script.h"

namespace furrow {

class CowClipPlayer : public Script {
public:
    Ref<Animator> cowAnimation;

    void OnStart() override;

protected:
    explicit CowClipPlayer(const char* clip) : clip_(clip) {}

private:
    const char* clip_;
};

// Grazes: "Eating".
class cowgrazing : public CowClipPlayer {
public:
    cowgrazing() : CowClipPlayer("Eating") {}
    static void Register();
};

// Chews standing: "Mastticate".
class CowIdle : public CowClipPlayer {
public:
    CowIdle() : CowClipPlayer("Mastticate") {}
    static void Register();
};

// Lies down: "Rest".
class Cowrest : public CowClipPlayer {
public:
    Cowrest() : CowClipPlayer("Rest") {}
    static void Register();
};

}  // namespace furrow
