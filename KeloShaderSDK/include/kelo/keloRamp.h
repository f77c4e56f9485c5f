// Ramps: a position t mapped to a float or a colour through up to 50 entries,
// each with a position, a value and an interpolation code. Shaders build a Ramp
// from a ramp parameter array at every call (any field of any entry may be
// connected), look values up, and release it. Entries need not be sorted.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_shader_api.h"

#include <cstddef>

constexpr miInteger RAMP_MAX_ENTRIES = 50;

// Interpolation code of an entry, applied from that entry up to the next one.
// Any other code holds like RAMP_NONE.
enum RampInterpolation : miInteger { RAMP_NONE = 0, RAMP_LINEAR = 1, RAMP_SMOOTH = 2, RAMP_SPLINE = 3 };

// A ramp as other shader libraries receive it: a fixed record without pointers,
// owned by the caller (usually on its stack).
struct Ramp {
    miInteger isColor; // 0: scalar ramp
    miInteger count;   // entries in use, 0 to RAMP_MAX_ENTRIES
    miScalar position[RAMP_MAX_ENTRIES];
    union {
        miScalar value[RAMP_MAX_ENTRIES]; // scalar ramp
        miColor color[RAMP_MAX_ENTRIES];  // colour ramp
    };
    miInteger interpolation[RAMP_MAX_ENTRIES];
};

static_assert(offsetof(Ramp, count) == 4 && offsetof(Ramp, position) == 8, "Ramp header");
static_assert(offsetof(Ramp, value) == 208 && offsetof(Ramp, color) == 208, "Ramp values");
static_assert(offsetof(Ramp, interpolation) == 1008 && sizeof(Ramp) == 1208, "Ramp codes");

// Elements of the ramp parameter arrays that shaders declare.
struct RampFloatEntry {
    miScalar position;
    miScalar value;
    miInteger interpolation;
};

struct RampColorEntry {
    miScalar position;
    miColor color;
    miInteger interpolation;
};

static_assert(sizeof(RampFloatEntry) == 12 && sizeof(RampColorEntry) == 24, "ramp parameter elements");

// Builds the ramp from a ramp parameter array of the running shader's block
// (ParameterArray of RampFloatEntry, or of RampColorEntry when isColor is set);
// a null array gives an empty ramp.
KELO_C_EXPORT void ramp_constructor(Ramp* ramp, miState* state, const void* array, miInteger isColor);
// Empties the ramp; nothing is freed.
KELO_C_EXPORT void ramp_destructor(Ramp* ramp);
// 0 for an empty or colour ramp.
KELO_C_EXPORT miScalar ramp_get_interp_float(const Ramp* ramp, miScalar t);
// Black for an empty or scalar ramp. Otherwise red, green and blue are
// interpolated and alpha is left as the caller had it, except that a spline at
// or beyond an end entry copies that entry whole.
KELO_C_EXPORT void ramp_get_interp_color(const Ramp* ramp, miScalar t, miColor* result);
