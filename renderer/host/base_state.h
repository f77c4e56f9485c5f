// The host application's base library stand-in: it creates the "vornbase"
// record of every render state. The host keeps it as raw bytes and knows only
// the offsets it fills.
#pragma once

#include "shader_state_store.h"

#include <cstddef>

namespace vorn::host {

inline constexpr const char* baseStateKey = "vornbase";
inline constexpr size_t baseStateSize = 576;
inline constexpr size_t baseStateMatteOffset = 476;
// Where the shading engine leaves the texture-space filter footprint (du, dv, 0).
inline constexpr size_t baseStateTextureFootprintOffset = 508;
inline constexpr size_t baseStateRayWeightOffset = 560;

// Stores a zeroed "vornbase" with the ray weight (1,1,1,1) and no matte (-1e6 in each channel).
VORN_HOST_API void createBaseState(ShaderStateStore& store);

} // namespace vorn::host
