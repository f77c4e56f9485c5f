/*
 * The volume shader works on the ray's own state, so the three fields naming the hit are saved
 * before the call and put back afterwards, whether or not it succeeds.
 */
#include "ray_volumes.h"

#include "host.h"

namespace vorn::host {

bool runRayVolume(miState& state, miColor* result) {
    if (state.rayVolume == 0 || result == nullptr) {
        return false;
    }
    const miTag instance = state.instance;
    const miTag material = state.material;
    void* primitive = state.primitive;
    const miBoolean rendered = Host::instance().lifeCycle().call(state.rayVolume, result, &state, miCT_VOLUME);
    state.instance = instance;
    state.material = material;
    state.primitive = primitive;
    return rendered != miFALSE;
}

} // namespace vorn::host
