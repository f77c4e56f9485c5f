// Basic renderer types shared by the shader library and the stand-in renderer.
// The layouts are the renderer's: parameter blocks and records crossing the
// library boundary depend on every size below.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define MI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define MI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

typedef int32_t miBoolean;
typedef int32_t miInteger;
typedef uint32_t miUint;
typedef uint16_t miUshort;
typedef uint8_t miUchar;
typedef float miScalar;
typedef uint32_t miTag; // database tag, 0 = none

enum { miFALSE = 0, miTRUE = 1 };

typedef struct miColor {
    miScalar r, g, b, a;
} miColor;

typedef struct miVector {
    miScalar x, y, z;
} miVector;

// 4x4 row-vector matrix: points transform as p * M, translation in elements 12-14.
typedef miScalar miMatrix[16];

// Opaque handles of the renderer.
typedef struct miLockRecord* miLock;
typedef struct miMemblkRecord* miMemblk;

MI_STATIC_ASSERT(sizeof(miColor) == 16, "miColor is four floats");
MI_STATIC_ASSERT(sizeof(miVector) == 12, "miVector is three floats");
MI_STATIC_ASSERT(sizeof(miMatrix) == 64, "miMatrix is sixteen floats");
MI_STATIC_ASSERT(sizeof(miBoolean) == 4 && sizeof(miTag) == 4, "4-byte booleans and tags");
MI_STATIC_ASSERT(sizeof(void*) == 8, "the renderer's records use the 64-bit layout");
