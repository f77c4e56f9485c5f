// Adding a colour that no traced ray carried (the environment seen by a ray
// that was not traced) straight into the beauty passes at the current depth,
// and scaling what they and the shadow passes hold there.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

namespace kelo {

// Every record of PassType 0 and then 34: added to the level, or to the
// per-light sum inside a light loop; nothing while writes are skipped.
void addToBeautyPasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table,
                       const miColor& value);

// Every record of PassType 0, 34, 12 and 13: the level's rgb multiplied by
// factor, so that the shadow passes stay what the shadows took from the
// beauty; nothing while writes are skipped.
void scaleBeautyAndShadowPasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table,
                                miScalar factor);

} // namespace kelo
