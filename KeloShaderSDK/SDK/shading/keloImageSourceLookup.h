// The background seen along a ray through an image source: a textured
// rectangle that the scene export places as an instance of an object whose
// data block holds the rectangle's corners and their texture coordinates. The
// rectangle is hit along the state's ray and its material is called on the
// state's child state at the hit, with the hit's texture coordinate.
#pragma once

#include "vorn/mi_state.h"

namespace kelo {

// True with the material's colour when the ray meets the rectangle inside its
// edges and the material succeeds; false for a tag that is no image source, a
// short data block, a ray parallel to it, a hit behind the origin, outside the
// rectangle or (with the options' camera clipping) outside the clipping range,
// and for a state without a child state.
bool lookUpImageSource(miColor* color, miState* state, miTag imageSource);

} // namespace kelo
