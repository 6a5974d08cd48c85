// A feature's share of a level frame: frames with it on and off alternate in one run, so both
// halves see the same machine load. Each half starts with one untimed frame (a switch's own work
// stays out) and then times four finished frames; the on frames' allocations are counted.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/frame_output.h"
#include "bench/level_run.h"
#include "tests/support/alloc_counter.h"

namespace furrow::bench {

struct OnOffFrames {
    double msOn = 0, msOff = 0;
    double allocationsPerFrameOn = 0;
    double ShareOn() const { return (msOn - msOff) / msOff; }
};

template <class Switch>
OnOffFrames AlternateOnOff(benchmark::State& state, LevelRun& run, FrameOutput& output,
                           Switch setOn) {
    using Clock = std::chrono::steady_clock;
    double on = 0, off = 0;
    int framesOn = 0, framesOff = 0;
    long allocations = 0;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            setOn(half == 0);
            run.game->Frame(1.0f / 60);
            output.Finish();
            auto start = Clock::now();
            for (int i = 0; i < 4; ++i) {
                const long n = test::CountAllocations([&] { run.game->Frame(1.0f / 60); });
                if (half == 0) allocations += n;
                output.Finish();
            }
            double s = std::chrono::duration<double>(Clock::now() - start).count();
            (half == 0 ? on : off) += s;
            (half == 0 ? framesOn : framesOff) += 4;
        }
    }
    OnOffFrames r;
    if (framesOn && framesOff) {
        r.msOn = on * 1000 / framesOn;
        r.msOff = off * 1000 / framesOff;
        r.allocationsPerFrameOn = static_cast<double>(allocations) / framesOn;
    }
    return r;
}

}  // namespace furrow::bench
