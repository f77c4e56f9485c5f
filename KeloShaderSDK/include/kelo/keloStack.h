// Per-thread pools of fixed-size blocks and the linked stacks built on them.
// Stack is embedded in VornBaseState, so its layout is a format.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

// One node of the process-wide pool list: a pool per (render thread, block size).
struct TlaEntry {
    miUint id;        // render thread number
    miUint blockSize; // bytes per block
    miMemblk pool;
    TlaEntry* next;
};

// A stack of pool blocks. Each element begins with the link to the element
// below; the caller's data follows the link.
struct Stack {
    void* top; // null when empty
    miUint count;
    miMemblk pool;
};

// Bytes at the start of every stack element taken by the link.
constexpr miUint STACK_LINK_SIZE = sizeof(void*);

static_assert(offsetof(Stack, count) == 8 && offsetof(Stack, pool) == 16 && sizeof(Stack) == 24,
              "Stack layout");
