// Sampling of blurred secondary rays: whether a blur applies at this depth,
// how many rays the current importance affords, and the directions spread
// within the blur cone.
#pragma once

#include "kelo/keloVornBaseState.h"
#include "vorn/mi_state.h"

#include <algorithm>
#include <limits>

namespace kelo {

// A blur cone around the mirror or refracted direction; inactive means one
// ray along the direction itself.
struct BlurCone {
    bool active = false;
    miScalar spread = 0.0f; // 1 - cos of the half angle; 1 is the whole hemisphere
};

// The cone of blur amount `blur` (clamped to [0, 1]); none at or below the
// depth min(blurLimit, depthCap) and in a simplified rendering mode.
BlurCone blurCone(miState* state, miScalar blur, miInteger blurLimit, miInteger depthCap);

// The number of rays for `rays` blurred rays at the importance `weight` (the
// largest channel of the lowered ray weight): 1 at the low cut-off rising to
// `rays` at the high one; 1 without blur. At most mostBlurRays.
int sampleCount(const BlurCone& cone, miInteger rays, miScalar weight, const VornBaseState& base);

// Directions within a cone, from the renderer's quasi-random samples.
class BlurSampler {
  public:
    // For `rays` directions around each of `axes` axes.
    BlurSampler(miState* state, int rays, int axes = 1)
        : state_(state), count_(static_cast<miUint>(std::min<long long>(
                             static_cast<long long>(rays) * axes, std::numeric_limits<miUint>::max()))) {}

    // The next direction around the unit `axis`; the axis itself without blur.
    miVector next(const miVector& axis, const BlurCone& cone);

  private:
    miState* state_;
    miUint count_;
    miInteger instance_ = 0;
};

// A refracted direction (q >= 0) pushed below the surface of geometric normal
// Ng, a mirrored one (q < 0) above it, when it lies on the wrong side.
miVector keptOnSide(miVector direction, const miVector& geometricNormal, miScalar q);

} // namespace kelo
