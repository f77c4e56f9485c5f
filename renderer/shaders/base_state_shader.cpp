// The host application's base library: at the begin of a render state it
// places the scene's render settings into "vornbase" (creating the record
// when the state has none), and at every eye sample it resets what a sample
// accumulates, with a full ray weight.
#include "kelo/keloVornBaseState.h"
#include "standin_shaders.h"

namespace {

constexpr const char* baseStateKey = "vornbase";

VornBaseState* baseState(miState* state) {
    miInteger size = 0;
    void* record = mi_shaderstate_get(state, baseStateKey, &size);
    if (record == nullptr || size < static_cast<miInteger>(sizeof(VornBaseState))) {
        const VornBaseState fresh{};
        mi_shaderstate_set(state, baseStateKey, &fresh, sizeof fresh, miSS_LIFETIME_THREAD);
        record = mi_shaderstate_get(state, baseStateKey, &size);
    }
    return static_cast<VornBaseState*>(record);
}

// Raster position to camera space on the image plane, as the camera's eye rays map it.
void rasterToCamera(const miCamera& camera, miScalar* mapping) {
    const miScalar xPerRaster = camera.xResolution > 0 ? camera.aperture / camera.xResolution : 0.0f;
    const miScalar height = camera.aspect != 0.0f ? camera.aperture / camera.aspect : 0.0f;
    const miScalar yPerRaster = camera.yResolution > 0 ? height / camera.yResolution : 0.0f;
    mapping[0] = -(camera.xResolution * 0.5f + camera.xOffset) * xPerRaster;
    mapping[1] = -(camera.yResolution * 0.5f + camera.yOffset) * yPerRaster;
    mapping[2] = -camera.focal;
    mapping[3] = xPerRaster;
    mapping[4] = yPerRaster;
}

void applySettings(VornBaseState& base, const BaseStateParameters& settings, const miCamera* camera) {
    base.compositingMode = static_cast<miUint>(settings.compositingMode);
    base.shadowDepthLimit = settings.shadowDepthLimit;
    base.filterMode = settings.filterMode;
    base.constantFilterSize = settings.constantFilterSize;
    base.refractionBlurDepthLimit = settings.refractionBlurDepthLimit;
    base.reflectionBlurDepthLimit = settings.reflectionBlurDepthLimit;
    base.keepShaderCache = settings.keepShaderCache;
    base.importanceLow = settings.importanceLow;
    base.importanceHigh = settings.importanceHigh;
    base.transparencyWeightOff = settings.transparencyWeightOff;
    base.footprintScale = settings.footprintScale;
    if (camera != nullptr) {
        rasterToCamera(*camera, base.rasterToCamera);
    }
}

// Nothing seen yet: no glow, no matte, fully transparent, full importance.
void resetSample(VornBaseState& base) {
    base.refractionRequest = 0;
    base.glowSum = miColor{0.0f, 0.0f, 0.0f, 0.0f};
    base.matte = miColor{VORN_NO_MATTE, VORN_NO_MATTE, VORN_NO_MATTE, VORN_NO_MATTE};
    base.transparency = miColor{1.0f, 1.0f, 1.0f, 1.0f};
    base.rayWeight = miColor{1.0f, 1.0f, 1.0f, 1.0f};
}

} // namespace

STANDIN_SHADER(vornBaseState) {
    const auto* paras = static_cast<const BaseStateParameters*>(parameterBlock);
    auto* arg = static_cast<miShaderstateArg*>(argument);
    if (state == nullptr || paras == nullptr || arg == nullptr) {
        return miFALSE;
    }
    if (arg->op != miSHADERSTATE_STATE_INIT && arg->op != miSHADERSTATE_SAMPLE_INIT) {
        return miTRUE;
    }
    VornBaseState* base = baseState(state);
    if (base == nullptr) {
        return miFALSE;
    }
    if (arg->op == miSHADERSTATE_STATE_INIT) {
        applySettings(*base, *paras, state->camera);
    }
    resetSample(*base);
    return miTRUE;
}
