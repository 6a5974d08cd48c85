// Counts the global allocations of the program it is linked into, so that tests and benchmarks
// can show that a steady-state path allocates nothing.
//
// Linking alloc_counter.cpp replaces every form of operator new and delete (plain, array,
// aligned, nothrow) for the whole program with malloc and free; outside a count each allocation
// costs one relaxed atomic load more. Counting is for the main thread's measured stretch: other
// threads allocating meanwhile are counted too.
#pragma once

namespace furrow::test {

// Starts counting from zero.
void BeginAllocationCount();
// Stops counting and returns the allocations made since BeginAllocationCount().
long EndAllocationCount();

// The allocations made while `run` runs.
template <class F>
long CountAllocations(F&& run) {
    BeginAllocationCount();
    run();
    return EndAllocationCount();
}

}  // namespace furrow::test
