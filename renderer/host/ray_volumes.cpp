#include "ray_volumes.h"

#include "host.h"

namespace vorn::host {

void runRayVolume(miState& state, miColor* result) {
    if (state.rayVolume == 0 || result == nullptr) {
        return;
    }
    const miTag instance = state.instance;
    const miTag material = state.material;
    void* primitive = state.primitive;
    Host::instance().lifeCycle().call(state.rayVolume, result, &state, miCT_VOLUME);
    state.instance = instance;
    state.material = material;
    state.primitive = primitive;
}

} // namespace vorn::host
