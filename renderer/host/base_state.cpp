/*
 * Builds a zeroed record, fills in a ray weight of 1 and a matte colour of -1e6 in every channel,
 * and stores it under baseStateKey with thread lifetime.
 */
#include "base_state.h"

#include "vorn/mi_codes.h"
#include "vorn/mi_types.h"

#include <cstring>

namespace vorn::host {

void createBaseState(ShaderStateStore& store) {
    unsigned char record[baseStateSize] = {};
    const miColor rayWeight{1.0f, 1.0f, 1.0f, 1.0f};
    const miColor noMatte{-1e6f, -1e6f, -1e6f, -1e6f};
    std::memcpy(record + baseStateRayWeightOffset, &rayWeight, sizeof rayWeight);
    std::memcpy(record + baseStateMatteOffset, &noMatte, sizeof noMatte);
    store.set(baseStateKey, record, static_cast<miInteger>(baseStateSize), miSS_LIFETIME_THREAD);
}

} // namespace vorn::host
