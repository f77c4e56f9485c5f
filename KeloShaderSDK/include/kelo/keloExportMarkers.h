// Marks what the library exports. The library builds with hidden visibility, so
// only what carries one of these markers is seen by the renderer and by other
// shader libraries; for code that calls the library they declare the exports.
#pragma once

#define KELO_EXPORT __attribute__((visibility("default")))

// An export under its plain name (C linkage).
#define KELO_C_EXPORT extern "C" KELO_EXPORT
