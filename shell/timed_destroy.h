// TimedDestroy: destroys its object `delay` seconds of scaled game time after it started, for
// short-lived things (dust puffs, the rocks of a rock trap once they have settled).
//
// With `waitForSleep` the delay is only the earliest time: the object goes once its RigidBody
// (on the object) has come to rest and fallen asleep, or `maxWait` seconds after the delay
// when it never does. Without a body it goes at the delay. A paused game (time scale 0)
// destroys nothing. The destroy takes effect at the end of the frame.
#pragma once
#include "core/script.h"

namespace furrow {

class TimedDestroy : public Script {
public:
    float delay = 2;
    bool waitForSleep = false;
    float maxWait = 30;

    void OnStart() override;
    void OnFrame() override;

    static void Register();

private:
    float elapsed_ = 0;
    bool done_ = false;
};

}  // namespace furrow
