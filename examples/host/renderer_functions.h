// The renderer side of this host: the few mi_ functions the shader it runs
// calls, exported from the executable for the library to look up by name.
#pragma once

#include <cstddef>

// Blocks the library allocated through mi_mem_int_allocate and has not released.
size_t liveMemoryBlocks();
