/*
 * Keeps one process-wide table of slots that turns a 64-bit id into an entity pointer. Registering
 * fills a slot, taking the most recently freed one first; unregistering clears it and raises its
 * generation, so ids given out earlier stop matching at lookup.
 */
#include "core/handle.h"

#include <cassert>
#include <vector>

namespace furrow::detail {
namespace {
// id = generation << 32 | (index + 1); generation starts at 1, so an id is never 0.
struct Slot {
    Entity* entity = nullptr;
    uint32_t generation = 1;
};
// Built on first use, so an entity constructed during static initialisation already finds a
// working table.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots;
    return slots;
}
std::vector<uint32_t>& FreeList() {
    static std::vector<uint32_t> freeList;
    return freeList;
}
}  // namespace

uint64_t RegisterEntity(Entity* entity) {
    auto& slots = Slots();
    auto& freeList = FreeList();
    uint32_t index;
    if (!freeList.empty()) {
        index = freeList.back();
        freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].entity = entity;
    return (static_cast<uint64_t>(slots[index].generation) << 32) | (index + 1u);
}

void UnregisterEntity(uint64_t id) {
    auto& slots = Slots();
    uint32_t index = static_cast<uint32_t>(id & 0xffffffffu) - 1u;
    assert(index < slots.size());
    Slot& slot = slots[index];
    slot.entity = nullptr;
    if (++slot.generation == 0) slot.generation = 1;
    FreeList().push_back(index);
}

Entity* LookupEntity(uint64_t id) {
    auto& slots = Slots();
    uint32_t index = static_cast<uint32_t>(id & 0xffffffffu) - 1u;
    uint32_t generation = static_cast<uint32_t>(id >> 32);
    // For id 0 the subtraction above wraps to 0xffffffff, so this check turns "none" into null.
    if (index >= slots.size()) return nullptr;
    const Slot& slot = slots[index];
    return slot.generation == generation ? slot.entity : nullptr;
}

}  // namespace furrow::detail
