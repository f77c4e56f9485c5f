// A light of the tests' own for the surface-material suites, queued as the
// shader of scripted light samples. It fills the light data the way the
// library's lights do (ambient or not, shadow fraction, unshadowed colour); it can hand back
// the ray weight it is sampled with as its colour; and it can report the
// point unlit, which ends a material's loop over the light in the scripted
// renderer (so that a test can give each side of a surface its own samples).
#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloExport.h"

struct ProbeLightParameters {
    miColor color;
    miColor unshadowedColour;
    miScalar shadowFraction;
    miBoolean colorIsRayWeight;
    miBoolean lit;
    miBoolean isAmbient;
};

KELO_C_EXPORT int probeLight_version() {
    return 2;
}

KELO_SHADER(probeLight, miColor* result, miState* state, const ProbeLightParameters* paras) {
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (result == nullptr || paras == nullptr || base == nullptr) {
        return miFALSE;
    }
    base->lightData.isAmbient = paras->isAmbient;
    base->lightData.shadowFraction = paras->shadowFraction;
    base->lightData.unshadowedColour = paras->unshadowedColour;
    *result = paras->colorIsRayWeight ? base->rayWeight : paras->color;
    return paras->lit;
}
