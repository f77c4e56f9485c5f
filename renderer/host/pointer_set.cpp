/*
 * insert and erase both walk forward from a pointer's home slot until they meet the pointer or a
 * null slot, so null marks a free slot. insert grows the table before it probes, and the slots
 * left empty are what end each walk.
 */
#include "pointer_set.h"

#include <cstdint>

namespace vorn::host {

namespace {

constexpr size_t firstRoom = 16;

} // namespace

size_t PointerSet::home(const void* pointer) const {
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
    // The mask works because the slot count is a power of two; callers make sure the table is not
    // empty.
    return static_cast<size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 20) & (slots_.size() - 1);
}

size_t PointerSet::slotOf(const void* pointer) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = home(pointer);
    while (slots_[slot] != nullptr && slots_[slot] != pointer) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void PointerSet::grow() {
    std::vector<void*> old(slots_.empty() ? firstRoom : 2 * slots_.size(), nullptr);
    old.swap(slots_);
    for (void* pointer : old) {
        if (pointer != nullptr) {
            slots_[slotOf(pointer)] = pointer;
        }
    }
}

bool PointerSet::insert(void* pointer) {
    // With 16 slots the ninth pointer doubles the table, since 2 * 9 > 16.
    if (2 * (count_ + 1) > slots_.size()) {
        grow();
    }
    const size_t slot = slotOf(pointer);
    if (slots_[slot] != nullptr) {
        return false;
    }
    slots_[slot] = pointer;
    ++count_;
    return true;
}

bool PointerSet::erase(void* pointer) {
    if (count_ == 0 || pointer == nullptr) {
        return false;
    }
    const size_t mask = slots_.size() - 1;
    size_t hole = slotOf(pointer);
    if (slots_[hole] == nullptr) {
        return false;
    }
    slots_[hole] = nullptr;
    --count_;
    // Entries after the hole that could sit in it move back, so that every
    // entry stays reachable from its home slot.
    for (size_t next = (hole + 1) & mask; slots_[next] != nullptr; next = (next + 1) & mask) {
        const size_t wanted = home(slots_[next]);
        // Distances wrap round the table. With the hole at 3 and next at 5, home 2 moves back (3
        // >= 2), but home 4 stays (1 < 2), as slot 3 lies before its probe starts.
        const bool reachesHole = ((next - wanted) & mask) >= ((next - hole) & mask);
        if (reachesHole) {
            slots_[hole] = slots_[next];
            slots_[next] = nullptr;
            hole = next;
        }
    }
    return true;
}

void PointerSet::clear() {
    slots_.clear();
    count_ = 0;
}

} // namespace vorn::host
