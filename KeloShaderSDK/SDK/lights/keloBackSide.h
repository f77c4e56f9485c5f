// The second side of a two-sided light loop: the light data's flipped flag
// toggled and both normals negated, all put back when the side ends.
#pragma once

#include "foundation/keloVectorMath.h"
#include "kelo/keloVornBaseState.h"
#include "vorn/mi_state.h"

namespace kelo {

class BackSide {
  public:
    BackSide(miState& state, LightData& light)
        : state_(state), light_(light), normal_(state.normal), normalGeom_(state.normalGeom),
          flipped_(light.flipped) {
        light.flipped = flipped_ != 0 ? 0 : 1;
        state.normal = -normal_;
        state.normalGeom = -normalGeom_;
    }
    ~BackSide() {
        state_.normal = normal_;
        state_.normalGeom = normalGeom_;
        light_.flipped = flipped_;
    }
    BackSide(const BackSide&) = delete;
    BackSide& operator=(const BackSide&) = delete;

  private:
    miState& state_;
    LightData& light_;
    miVector normal_;
    miVector normalGeom_;
    miInteger flipped_;
};

} // namespace kelo
