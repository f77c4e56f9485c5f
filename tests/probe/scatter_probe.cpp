// Probe shaders of the scatter tests: a grey that varies over the surface (a
// material's connected colour), a light that leaves chosen light data, and a
// material that calls compute_scatter, so that one scatter lookup can run
// inside the lighting of another.
#include "scatter_probe.h"

#include "foundation/keloBaseStateAccess.h"
#include "framework/keloUtilities.h"
#include "kelo/keloScatter.h"

#include <cmath>

KELO_SHADER_VERSION(probeScatterPointColour)

KELO_SHADER(probeScatterPointColour, miColor* result, miState* state, void*) {
    const miScalar f = 0.25f + 0.5f * (state->point.x * 3.0f + state->point.y * 7.0f -
                                       std::floor(state->point.x * 3.0f + state->point.y * 7.0f));
    *result = {f, f, f, 1.0f};
    return miTRUE;
}

KELO_SHADER_VERSION(probeScatterLight)

KELO_SHADER(probeScatterLight, miColor* result, miState* state, ProbeScatterLightParameters* paras) {
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (base == nullptr) {
        return miFALSE;
    }
    base->lightData.isAmbient = paras->isAmbient;
    base->lightData.emitDiffuse = paras->emitDiffuse;
    base->lightData.areaData = paras->isArea ? &paras->area : nullptr;
    *result = paras->color;
    return miTRUE;
}

KELO_SHADER_VERSION(probeScatterMaterial)

KELO_SHADER(probeScatterMaterial, miColor* result, miState* state, ProbeScatterMaterialParameters* paras) {
    const ScatterBlock& b = paras->scatter;
    compute_scatter(result, &b.scatterColor, &b.scatterRadius, &b.scatterDensity, &b.scatterFalloff,
                    &b.scatterLimit, &b.scatterBuckets, &b.diffuse, &b.color, &b.translucence,
                    &b.translucenceFocus, &b.translucenceDepth, &b.normalInput, &b.indirectInput,
                    &b.indirectTint, state, paras->cacheList);
    return miTRUE;
}
