// The noise family for shaders of this and other libraries: a small linear
// congruential generator, a gradient noise over random unit vectors, value
// noises in one to four dimensions on a lattice of VORN_CUBE_SIDE cells per
// unit, and direct access to the stored random values.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_shader_api.h"

// seed := (seed * 25173 + 13849) mod 65536; the result is seed / 65535.
KELO_C_EXPORT double noise_drand(miUint* seed);
KELO_C_EXPORT float noise_frand(miUint* seed);

// Builds the gradient table once per process, under the state's global lock.
KELO_C_EXPORT void noise_gradient_init(miState* state);
// Gradient noise, period 256 in every coordinate; 0 before noise_gradient_init.
KELO_C_EXPORT float noise_gradient_3d(float x, float y, float z);

// Value noises: quadratic B-splines over stored random values, periodic with
// period 1 in every coordinate (but the older 1-D one, which jumps at every
// whole x). Coordinates beyond +-1e9, and NaN, count as 0.
KELO_C_EXPORT float noise_scalar_1d(double x);
KELO_C_EXPORT float noise_scalar_2d(double x, double y);
KELO_C_EXPORT float noise_scalar_3d(double x, double y, double z);
// Animated 3-D noise: t has period 1 in `period` time cells (0 to 60000).
KELO_C_EXPORT float noise_scalar_4d(double x, double y, double z, double t, miInteger period);
// x and y: twice the partial derivatives of the 2-D noise with respect to 32 x
// and 32 y; z: the 2-D noise itself.
KELO_C_EXPORT miVector* noise_vector_2d(miVector* result, double x, double y);

// Stored random value |i| mod 65535.
KELO_C_EXPORT double noise_table_scalar(miInteger i);
// Stored random values i, i + 1 and i + 2, each taken unsigned mod 65535.
KELO_C_EXPORT miVector* noise_table_vector(miVector* result, miInteger i);
