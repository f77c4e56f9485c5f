// Light profiles: the factor a profile gives the light in the direction of a
// light ray, by the angle between the ray and the light's axis.
#pragma once

#include "vorn/mi_state.h"

namespace vorn::host {

// The factor at `angle` degrees: linear between the table's entries when
// interpolating, else the entry at or below the angle; the end entries hold
// beyond the table.
miScalar lightProfileFactor(const miLightProfile& profile, miScalar angle, bool interpolate);

// The profile item's factor for the state's light ray (its direction from the
// light in the light's space); false when the tag is no light profile.
bool sampleLightProfile(miState* state, miTag profile, bool interpolate, miScalar& factor);

} // namespace vorn::host
