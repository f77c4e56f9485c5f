// Per-thread pools behind get_tla and the stacks built on them. The pools are
// process-wide, filed in lists by thread number so that a lookup walks only the
// few pools of its own thread: lookups walk a list without the lock, additions
// happen under the renderer's global lock and publish a fully linked node as
// the list's new head.
#include "kelo/keloVornState.h"

#include "services/keloRendererLock.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t poolListCount = 64;
std::array<std::atomic<TlaEntry*>, poolListCount> poolLists{};

std::atomic<TlaEntry*>& poolListOf(miUint id) {
    return poolLists[id % poolListCount];
}

miMemblk findPool(const TlaEntry* entry, miUint id, miUint blockSize) {
    for (; entry != nullptr; entry = entry->next) {
        if (entry->id == id && entry->blockSize == blockSize) {
            return entry->pool;
        }
    }
    return nullptr;
}

miMemblk addPool(miUint id, miUint blockSize) {
    auto* entry = static_cast<TlaEntry*>(mi_mem_int_allocate(__FILE__, __LINE__, sizeof(TlaEntry)));
    if (entry == nullptr) {
        return nullptr;
    }
    miMemblk pool = mi_mem_int_blkcreate(__FILE__, __LINE__, blockSize);
    if (pool == nullptr) {
        mi_mem_int_release(__FILE__, __LINE__, entry);
        return nullptr;
    }
    std::atomic<TlaEntry*>& list = poolListOf(id);
    *entry = TlaEntry{id, blockSize, pool, list.load(std::memory_order_relaxed)};
    list.store(entry, std::memory_order_release);
    return pool;
}

void* elementLink(void* element) {
    void* below = nullptr;
    std::memcpy(&below, element, sizeof below);
    return below;
}

} // namespace

miMemblk get_tla(miLock lock, miUint id, miUint blockSize) {
    const std::atomic<TlaEntry*>& list = poolListOf(id);
    if (miMemblk pool = findPool(list.load(std::memory_order_acquire), id, blockSize)) {
        return pool;
    }
    kelo::RendererLock guard(lock);
    if (miMemblk pool = findPool(list.load(std::memory_order_acquire), id, blockSize)) {
        return pool;
    }
    return addPool(id, blockSize);
}

void clr_tla_list(miLock lock) {
    kelo::RendererLock guard(lock);
    for (std::atomic<TlaEntry*>& list : poolLists) {
        TlaEntry* entry = list.exchange(nullptr, std::memory_order_acq_rel);
        while (entry != nullptr) {
            TlaEntry* next = entry->next;
            mi_mem_blkdelete(entry->pool);
            mi_mem_int_release(__FILE__, __LINE__, entry);
            entry = next;
        }
    }
}

miMemblk stack_create(miState* state, Stack* stack, miUint elementSize) {
    if (stack == nullptr) {
        return nullptr;
    }
    stack->top = nullptr;
    stack->count = 0;
    // Every element holds at least its link.
    const miUint blockSize = elementSize < STACK_LINK_SIZE ? STACK_LINK_SIZE : elementSize;
    stack->pool = state != nullptr ? get_tla(state->globalLock, state->threadNumber, blockSize) : nullptr;
    return stack->pool;
}

void* stack_push(Stack* stack) {
    if (stack == nullptr || stack->pool == nullptr) {
        return nullptr;
    }
    void* element = mi_mem_blkfallocate(stack->pool);
    if (element == nullptr) {
        return nullptr;
    }
    std::memcpy(element, &stack->top, sizeof stack->top);
    stack->top = element;
    ++stack->count;
    return element;
}

void stack_pop(Stack* stack) {
    if (stack == nullptr || stack->top == nullptr) {
        return;
    }
    void* element = stack->top;
    stack->top = elementLink(element);
    if (stack->count > 0) {
        --stack->count;
    }
    mi_mem_blkfrelease(stack->pool, element);
}
