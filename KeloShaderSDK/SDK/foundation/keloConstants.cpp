/*
 * Defines the constants, lookup keys and default light record that the library shares. Nearly
 * everything here is fixed data; only the default light's colour is filled in by code at load
 * time.
 */
#include "kelo/keloConstants.h"

#include "vorn/mi_codes.h"

const miColor BLACK = {0.0f, 0.0f, 0.0f, 0.0f};
const miColor WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
miColor VORN_BLACK = {0.0f, 0.0f, 0.0f, 0.0f};
miColor VORN_WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
const miScalar VORN_EPS = 1e-5f;
// These match the weights in keloColorMath.h, so change both together or the two luminances will
// differ.
const miScalar VORN_LUMINANCE_RED = 0.3f;
const miScalar VORN_LUMINANCE_GREEN = 0.59f;
const miScalar VORN_LUMINANCE_BLUE = 0.11f;
const miInteger VORN_CUBE_SIDE = 32;
const miScalar TRANSLUCENCE_ANGLE_FAC = -11.5f;
const miScalar TRANSLUCENCE_FADE = 0.15f;
const miUint VORN_MAGIC = 0x566F726E;
const miInteger miRAY_MRFM_DISPLACE = miRAY_MRFM_DISPLACE_CODE;
const miMatrix VORN_IDENTITY_MATRIX = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const miMatrix VORN_NULL_MATRIX = {};
const char* const VORN_FRAMEBUFFER_DATA_SUFFIX = ":fbdata";

const char* const PASS_TYPE_INFO_KEY = "keloPassState";
const char* const FRAME_BUFFER_INFO_KEY = "keloFBInfo";
const char* const FRAME_BUFFER_STATE_KEY = "keloFBState";

// Each flag is a separate power of two, so flags can be combined in one word: image plane and
// fluid give 2 + 16 = 18.
const miUint VORN_BIT_BUMP2D = 1;
const miUint VORN_BIT_IMAGEPLANE = 2;
const miUint VORN_BIT_ENVLIGHTFOG = 4;
const miUint VORN_BIT_VOLUMEFOG = 8;
const miUint VORN_BIT_FLUID = 16;
const miUint VORN_BIT_NOAF = 32;
const miUint VORN_BIT_MOTION = 64;

// The colour is filled at load time from VORN_WHITE (below).
LightData defaultLightDataArray = {0, 1, 1, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr, 0, 0};

namespace {

// The library's one start-up step. VORN_WHITE is constant-initialised, so it
// holds its value before this runs.
struct DefaultLightColour {
    // Copies the value once, so a later write to VORN_WHITE, which is not const, does not reach
    // the default light.
    DefaultLightColour() { defaultLightDataArray.unshadowedColour = VORN_WHITE; }
} const defaultLightColour;

} // namespace
