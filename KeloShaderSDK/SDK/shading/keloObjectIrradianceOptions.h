// Per-object irradiance options: the object's VornObjectUserData block, and
// the renderer's irradiance-options record that mi_compute_avg_radiance takes,
// filled from that block or from the render options.
#pragma once

#include "vorn/mi_state.h"

#include <cstddef>

// The per-object user-data block of the scene export (first word VORN_MAGIC).
struct VornObjectUserData {
    miUint magic;
    miInteger referencePositionIndex; // the ocean's reference position among the texture vectors; < 0 none
    miInteger unused[3];
    miInteger irradianceOverride; // 1: the words below hold the object's irradiance options
    miInteger finalGatherRays;
    miScalar maxRadius;
    miScalar minRadius;
    miUchar view; // the low byte of its word
    miUchar viewPadding[3];
    miUchar presampleDensity; // the low byte of its word
    miUchar presampleDensityPadding[3];
    miInteger diffuseBounces;
    miScalar falloffStop;
    miInteger filter;
    miScalar falloffStart;
    miInteger reserved0;
    miScalar reserved1;
};

// The renderer's irradiance options (56 bytes).
struct IrradianceOptions {
    miInteger size; // 56; 0 means the record holds no options
    miInteger finalGatherRays;
    miScalar maxRadius;
    miScalar minRadius;
    miUchar view;
    miUchar presampleDensity;
    miUshort reserved;
    miInteger diffuseBounces;
    miScalar falloffStop;
    miInteger filter;
    miScalar falloffStart;
    miInteger reserved0; // 0 from the render options
    miScalar reserved1;  // -1 from the render options
    miInteger trailing[3];
};

static_assert(offsetof(VornObjectUserData, irradianceOverride) == 20 &&
                  offsetof(VornObjectUserData, finalGatherRays) == 24 &&
                  offsetof(VornObjectUserData, view) == 36 &&
                  offsetof(VornObjectUserData, presampleDensity) == 40 &&
                  offsetof(VornObjectUserData, diffuseBounces) == 44 &&
                  offsetof(VornObjectUserData, reserved1) == 64 && sizeof(VornObjectUserData) == 68,
              "VornObjectUserData layout");
static_assert(offsetof(IrradianceOptions, finalGatherRays) == 4 &&
                  offsetof(IrradianceOptions, minRadius) == 12 && offsetof(IrradianceOptions, view) == 16 &&
                  offsetof(IrradianceOptions, presampleDensity) == 17 &&
                  offsetof(IrradianceOptions, diffuseBounces) == 20 &&
                  offsetof(IrradianceOptions, filter) == 28 && offsetof(IrradianceOptions, reserved0) == 36 &&
                  offsetof(IrradianceOptions, reserved1) == 40 &&
                  offsetof(IrradianceOptions, trailing) == 44 && sizeof(IrradianceOptions) == 56,
              "IrradianceOptions layout");

// Size word of a record that holds options.
constexpr miInteger IRRADIANCE_OPTIONS_SIZE = static_cast<miInteger>(sizeof(IrradianceOptions));

// Clears the whole record, then fills it from the user data of the state's
// object when that block carries irradiance options.
void getObjectUserData(IrradianceOptions* options, miState* state);

namespace kelo {

// The record as the render options give it.
IrradianceOptions irradianceOptionsFromRenderer(const miOptions& options);

} // namespace kelo
