// The samples of one volume primitive along the state's ray: the ray is
// clipped against the primitive's shape in object space, and the interval
// inside it is either marched in steps through the primitive's volume material
// or handed to that material in one call, which pushes its own samples.
#pragma once

#include "kelo/keloStack.h"
#include "kelo/keloVolumeRecords.h"
#include "kelo/keloVornBaseState.h"
#include "vorn/mi_state.h"

namespace kelo::volumes {

// Pushes the primitive's samples onto the stack, their distances measured from
// the ray's origin. The state's ray is restored; its material and instance are
// left at the primitive when its interval was entered.
void samplePrimitive(Stack& samples, miState* state, const VolumePrimitive& record, VornBaseState& base);

// True while this thread calls a primitive's material on `state`: a shader
// that samples primitives, met there, would call itself without end.
bool callingPrimitiveMaterial(const miState* state);

// Marches the interval the state's ray holds (origin the entry, point the
// exit) and pushes a pair of samples per step; returns how many were pushed.
miUint marchPrimitive(Stack& samples, miState* state, const VolumePrimitive& record, VornBaseState& base);

} // namespace kelo::volumes
