// Conversion between RGB and HSV colours. The hue is a fraction of a turn in
// [0, 1); alpha is copied unchanged.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_types.h"

// A hue of 1 or more wraps around; a negative hue leaves r, g and b of the
// output as they were.
KELO_C_EXPORT void hsv_to_rgb(const miColor* hsv, miColor* rgb);
// Grey and near-black colours (spread or value at most 1e-5) get hue and
// saturation 0.
KELO_C_EXPORT void rgb_to_hsv(const miColor* rgb, miColor* hsv);
