/*
 * Replaces the global operator new and delete, so that allocations are counted while the flag is
 * on.
 */
#include "bench/alloc_counter.h"

// The replacement operators below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <cstdlib>
#include <new>

namespace furrow::bench {
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
}  // namespace furrow::bench

void* operator new(std::size_t size) {
    if (furrow::bench::gCountAllocations.load(std::memory_order_relaxed))
        furrow::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for lack of memory, so one byte is
    // requested.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
