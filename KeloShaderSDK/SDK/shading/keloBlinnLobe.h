// The Blinn lobe behind compute_blinn_specular, which the ramp shader's lighting
// uses as well.
#pragma once

#include "vorn/mi_state.h"

namespace kelo {

// The Blinn lobe before its Fresnel term: G x D^2 of the Trowbridge-Reitz
// distribution of the eccentricity and the geometric attenuation, for light
// direction L, view dotNV and the state's ray; and V.H of the half vector.
struct BlinnLobe {
    miScalar value;
    miScalar VH;
};
BlinnLobe blinnLobe(miScalar dotNL, miScalar dotNV, const miVector& L, miScalar eccentricity,
                    const miVector& N, const miState& state);

} // namespace kelo
