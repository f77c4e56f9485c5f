// Pass masks: strings of hex digits in which position p is bit (p mod 4) of the
// digit at index p / 4. A material, light or instance without a mask
// contributes to every pass.
#pragma once

#include "kelo/keloExportMarkers.h"

// Whether position p is set in the mask; a null mask contains every p >= 0.
KELO_C_EXPORT bool contributesToPass(int p, const char* passMask);
