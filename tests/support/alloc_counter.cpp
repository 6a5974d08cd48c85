/*
 * Replaces the program's operator new and delete with versions built on malloc and free, and
 * counts allocations while a flag is set. The throwing forms call CountedAlloc directly; the
 * nothrow forms go through CountedAllocOrNull, which turns its exception into null.
 * BeginAllocationCount and EndAllocationCount share the flag and counter with them, so a second
 * Begin before End restarts the same count.
 */
#include "tests/support/alloc_counter.h"

// The replacement operators below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Both are constant-initialised, so allocations made by other files' static constructors can
// already use them. Relaxed order loses no increment, but orders nothing else between threads.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* CountedAlloc(std::size_t size, std::size_t align) {
    // Counted before the memory is obtained, so a request that then fails is counted too.
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    // operator new must give a non-null pointer even for zero bytes, while malloc(0) may return
    // null and look like a failure. On the aligned path, 40 bytes at alignment 32 become 64.
    if (size == 0) size = 1;
    // aligned_alloc wants a size that is a multiple of the alignment.
    void* p = align > alignof(std::max_align_t)
                  ? std::aligned_alloc(align, (size + align - 1) / align * align)
                  : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* CountedAllocOrNull(std::size_t size, std::size_t align) noexcept {
    // An exception leaving a noexcept function would end the program, so it is caught here.
    try {
        return CountedAlloc(size, align);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

namespace furrow::test {

void BeginAllocationCount() {
    // Zeroed before the flag goes up, so nothing carries over from an earlier count.
    gAllocations.store(0, std::memory_order_relaxed);
    gCounting.store(true, std::memory_order_relaxed);
}

long EndAllocationCount() {
    gCounting.store(false, std::memory_order_relaxed);
    return gAllocations.load(std::memory_order_relaxed);
}

}  // namespace furrow::test

void* operator new(std::size_t size) {
    // Alignment 0 stands for the default and always takes the malloc branch.
    return CountedAlloc(size, 0);
}
void* operator new[](std::size_t size) {
    return CountedAlloc(size, 0);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return CountedAlloc(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return CountedAlloc(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocOrNull(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocOrNull(size, 0);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return CountedAllocOrNull(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return CountedAllocOrNull(size, static_cast<std::size_t>(align));
}
void operator delete(void* p) noexcept {
    // free accepts null and blocks from both malloc and aligned_alloc, so the delete forms can
    // ignore size and alignment.
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
