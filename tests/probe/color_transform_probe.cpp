// Exports the shader library's internal colour-transform cache from the probe
// shaders, so that its suite can call it through the host.
#include "colour/KeloColorTransformCache.h"
#include "foundation/keloExport.h"

KELO_C_EXPORT bool probeInitTransform(miState* state, const miTag* name, tintaris::TransformPtr** transform) {
    return KeloColorTransformCache::initTransform(state, name, *transform);
}

KELO_C_EXPORT bool probeRenderTransform(miState* state, miColor* color,
                                        const tintaris::TransformPtr* transform) {
    return KeloColorTransformCache::renderTransform(state, *color, transform);
}

KELO_C_EXPORT bool probeReleaseTransform(tintaris::TransformPtr* transform) {
    return KeloColorTransformCache::releaseTransform(transform);
}
