// Marks the library's exports. The library builds with hidden visibility, so
// only what carries one of these markers is seen by the renderer and by other
// shader libraries.
#pragma once

#define KELO_EXPORT __attribute__((visibility("default")))

// An export under its plain name (C linkage).
#define KELO_C_EXPORT extern "C" KELO_EXPORT
