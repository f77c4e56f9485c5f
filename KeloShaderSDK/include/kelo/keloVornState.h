// The toolkit's plain functions over the per-state records: messages, per-thread
// pools and stacks, and the transfer of pass values between trace depths.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "kelo/keloFrameBufferTypes.h"
#include "kelo/keloStack.h"
#include "vorn/mi_shader_api.h"

#include <string>

// ---- Messages: the text goes to the renderer's channel as the argument of "%s",
// so a '%' in it is printed as it stands.
KELO_C_EXPORT void keloFatal(const std::string& text);
KELO_C_EXPORT void keloError(const std::string& text);
KELO_C_EXPORT void keloWarning(const std::string& text);
KELO_C_EXPORT void keloInfo(const std::string& text);

// ---- Pools and stacks.
// The block pool of (render thread id, block size), created on first demand;
// the caller passes the renderer's global lock. Null when memory runs out.
KELO_C_EXPORT miMemblk get_tla(miLock lock, miUint id, miUint blockSize);
// Deletes every pool and empties the list (after rendering).
KELO_C_EXPORT void clr_tla_list(miLock lock);
// An empty stack on the calling thread's pool for elements of `elementSize`
// bytes, the link included; returns the pool.
KELO_C_EXPORT miMemblk stack_create(miState* state, Stack* stack, miUint elementSize);
// Pushes a new element and returns it (null when no block is available); the
// caller fills the data after the link.
KELO_C_EXPORT void* stack_push(Stack* stack);
// Pops the top element; nothing on an empty stack.
KELO_C_EXPORT void stack_pop(Stack* stack);

// ---- Pass values across trace depths.
// Before a reflection or refraction ray: clears the child depth's levels.
KELO_C_EXPORT void tracePassInit(miUint recordCount, FrameBufferRecord* records, miState* state);
// After the ray: folds the child depth's handed-up values into this depth,
// weighted by the factor the caller applied to the traced colour.
KELO_C_EXPORT void tracePassAdd(miUint recordCount, FrameBufferRecord* records, miState* state,
                                const miColor* weight, bool refraction);
