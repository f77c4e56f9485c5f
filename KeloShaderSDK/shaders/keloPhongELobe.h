// The PhongE lobe: a highlight that falls from its peak on the mirror direction
// to 0 at an angular distance `size`, shaped by a roughness.
#pragma once

#include "vorn/mi_types.h"

namespace kelo {

// The shape value the lobe takes from a roughness r: (0.969 r + 0.03)^2, and a
// tiny positive value for r = 0.
miScalar phongERoughness(miScalar r);

// The lobe for light direction L (dotNL = N . L) about the mirror direction R
// with shape value `shape` and angular size `size`; lights near the horizon
// (dotNL < 0.1) fade out. 0 for a zero R, and for a size of 0.
miScalar phongELobe(const miVector& L, miScalar dotNL, miScalar shape, miScalar size, const miVector& R);

} // namespace kelo
