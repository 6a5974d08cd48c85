// Counts operator new calls made by this program while counting is switched on. The benchmarks
// use it to show that steady-state per-frame paths allocate nothing.
#pragma once
#include <atomic>

namespace furrow::bench {

extern std::atomic<bool> gCountAllocations;
extern std::atomic<long> gAllocations;

// Counts the allocations made inside one scope.
struct CountAllocations {
    CountAllocations() { gCountAllocations.store(true, std::memory_order_relaxed); }
    ~CountAllocations() { gCountAllocations.store(false, std::memory_order_relaxed); }
};

}  // namespace furrow::bench
