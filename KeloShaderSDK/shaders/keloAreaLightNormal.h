// The normal of the area light's square in internal space, read from the
// record the light keeps per instance (AreaLightData).
#pragma once

#include "kelo/keloVornBaseState.h"

namespace kelo {

inline void getAreaLightNormal(miVector* normal, const AreaLightData& data) {
    *normal = data.normal;
}

} // namespace kelo
