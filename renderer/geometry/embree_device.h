// The process's Embree device, shared by every scene.
#pragma once

#include <embree3/rtcore.h>

namespace vorn::geometry {

// Made on first use; throws std::runtime_error with Embree's message when it cannot be made.
RTCDevice embreeDevice();

} // namespace vorn::geometry
