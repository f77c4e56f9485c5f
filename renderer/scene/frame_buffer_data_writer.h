// The FrameBufferData block that the scene export puts on the camera's
// user-data chain, in the shader library's layout: the 96-byte fixed part,
// then the elements of its three arrays. Each array's first index is chosen so
// that element k lies at its storage slot + (first + k) x element size.
#pragma once

#include "kelo/keloFrameBufferTypes.h"

#include <vector>

namespace vorn::scene {

// `records` in PassType order; `typeCounts` one count per PassType.
std::vector<unsigned char> frameBufferData(const std::vector<miTag>& nonMaterialPasses,
                                           const std::vector<FrameBufferInfo>& records,
                                           const std::vector<miInteger>& typeCounts);

} // namespace vorn::scene
