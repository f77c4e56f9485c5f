// The shading engines: the material roots of the shading groups. The simple and
// render-target engines only return a colour for eye rays.
#include "keloBaseStateAccess.h"
#include "keloShadingEngineParameters.h"
#include "keloShadingStatePreparation.h"
#include "keloUtilities.h"

#include <cstddef>

namespace {

// Room for the result of whatever the colour is connected to; a shader whose
// result is larger is not called.
union ConnectedResult {
    miColor colour;
    unsigned char bytes[512];
};

// The colour parameter: the result of its connected shader when it has one and
// the call succeeds, else the stored colour; alpha from the alpha parameter.
miColor engineColour(miState* state, ColorShadingEngineParameters* paras) {
    miColor colour = paras->color;
    const miInteger entry = kelo::connectionEntry(state, &paras->color);
    if (kelo::isParameterConnected(state, &paras->color)) {
        miInteger resultSize = 0;
        const bool fits = !mi_query(miQ_FUNC_RESULT_SIZE, state, static_cast<miTag>(entry), &resultSize) ||
                          resultSize <= static_cast<miInteger>(sizeof(ConnectedResult));
        ConnectedResult called{};
        if (fits && mi_phen_call(&called, state, &paras->color)) {
            colour = called.colour;
        }
    }
    colour.a = kelo::readParameter(state, paras->alpha);
    return colour;
}

// Eye rays with a base state are shaded; the footprint is prepared for them.
bool prepareEyeRay(miState* state) {
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (state->type != miRAY_EYE || base == nullptr) {
        return false;
    }
    prepareShadingState(state, true);
    base->refractionRequest = 0;
    return true;
}

// (rx + 0.5) / size of a raster position; 0 for an image without pixels.
double rasterFraction(miScalar position, miInteger size) {
    return size > 0 ? (static_cast<double>(position) + 0.5) / static_cast<double>(size) : 0.0;
}

// Texture vector 0 becomes the pixel's position within the image.
void setImageCoordinates(miState* state) {
    if (state->texList == nullptr || state->camera == nullptr) {
        return;
    }
    state->texList[0] = {static_cast<miScalar>(rasterFraction(state->rasterX, state->camera->xResolution)),
                         static_cast<miScalar>(rasterFraction(state->rasterY, state->camera->yResolution)),
                         0.0f};
}

} // namespace

KELO_SHADER_VERSION(keloVornSimpleShadingEngine)
KELO_C_EXPORT void keloVornSimpleShadingEngine_init(miState*, ColorShadingEngineParameters*, miBoolean*) {}
KELO_C_EXPORT miBoolean keloVornSimpleShadingEngine(miColor* result, miState* state,
                                                    ColorShadingEngineParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr || !prepareEyeRay(state)) {
        return miFALSE;
    }
    *result = engineColour(state, paras);
    return miTRUE;
}

KELO_SHADER_VERSION(keloVornRenderTargetShadingEngine)
KELO_C_EXPORT void keloVornRenderTargetShadingEngine_init(miState*, ColorShadingEngineParameters*,
                                                          miBoolean*) {}
KELO_C_EXPORT miBoolean keloVornRenderTargetShadingEngine(miColor* result, miState* state,
                                                          ColorShadingEngineParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr || !prepareEyeRay(state)) {
        return miFALSE;
    }
    setImageCoordinates(state);
    *result = engineColour(state, paras);
    return miTRUE;
}
