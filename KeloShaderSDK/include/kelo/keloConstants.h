// The library's exported constants, shader-state keys and VornBaseState flag
// bits, and the default light data that materials reset LightData from.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "kelo/keloVornBaseState.h"
#include "vorn/mi_types.h"

KELO_C_EXPORT const miColor BLACK;     // (0, 0, 0, 0)
KELO_C_EXPORT const miColor WHITE;     // (1, 1, 1, 1)
KELO_C_EXPORT miColor VORN_BLACK;      // (0, 0, 0, 0)
KELO_C_EXPORT miColor VORN_WHITE;      // (1, 1, 1, 1)
KELO_C_EXPORT const miScalar VORN_EPS; // zero threshold of colour and vector comparisons
KELO_C_EXPORT const miScalar VORN_LUMINANCE_RED;
KELO_C_EXPORT const miScalar VORN_LUMINANCE_GREEN;
KELO_C_EXPORT const miScalar VORN_LUMINANCE_BLUE;
KELO_C_EXPORT const miInteger VORN_CUBE_SIDE;
KELO_C_EXPORT const miScalar TRANSLUCENCE_ANGLE_FAC;
KELO_C_EXPORT const miScalar TRANSLUCENCE_FADE;
KELO_C_EXPORT const miUint VORN_MAGIC; // 'Vorn': magic of VornObjectUserData
KELO_C_EXPORT const miInteger miRAY_MRFM_DISPLACE;
KELO_C_EXPORT const miMatrix VORN_IDENTITY_MATRIX;
KELO_C_EXPORT const miMatrix VORN_NULL_MATRIX;
KELO_C_EXPORT const char* const VORN_FRAMEBUFFER_DATA_SUFFIX; // ":fbdata"

// Shader-state keys of the frame-buffer records.
KELO_C_EXPORT const char* const PASS_TYPE_INFO_KEY;     // "keloPassState"
KELO_C_EXPORT const char* const FRAME_BUFFER_INFO_KEY;  // "keloFBInfo"
KELO_C_EXPORT const char* const FRAME_BUFFER_STATE_KEY; // "keloFBState"

// Bits of VornBaseState::flags.
KELO_C_EXPORT const miUint VORN_BIT_BUMP2D;
KELO_C_EXPORT const miUint VORN_BIT_IMAGEPLANE;  // the image plane evaluates its inputs
KELO_C_EXPORT const miUint VORN_BIT_ENVLIGHTFOG; // light-fog mode
KELO_C_EXPORT const miUint VORN_BIT_VOLUMEFOG;
KELO_C_EXPORT const miUint VORN_BIT_FLUID;
KELO_C_EXPORT const miUint VORN_BIT_NOAF;   // a light shader evaluates its parameters
KELO_C_EXPORT const miUint VORN_BIT_MOTION; // asks the volume engine for motion time sampling

// The LightData a material resets to before each light.
KELO_C_EXPORT LightData defaultLightDataArray;

// Shader-state key of VornBaseState, created by the host application's base library.
inline constexpr const char VORN_BASE_STATE_KEY[] = "vornbase";
