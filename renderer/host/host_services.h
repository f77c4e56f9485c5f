// The host's own answers to the renderer services: a state of a render thread
// traces the loaded scene (scene_tracing.h); outside a render there is no scene
// to trace, so rays hit nothing, no light gives a sample and the shading
// services give their neutral answers.
#pragma once

#include "renderer_services.h"

namespace vorn::host {

class VORN_HOST_API HostServices final : public RendererServices {
  public:
    miBoolean trace(miColor* result, miState* state, miInteger rayType, const miVector& direction,
                    miInteger reflectionStep, miInteger refractionStep) override;
    miBoolean traceEnvironment(miColor* result, miState* state, const miVector& direction) override;
    miBoolean traceEye(miColor* result, miState* state, const miVector& origin,
                       const miVector& direction) override;
    miBoolean traceShadow(miColor* result, miState* state) override;
    miBoolean traceShadowSegment(miColor* result, miState* state) override;

    miBoolean sampleLight(miColor* color, miVector* direction, miScalar* dotNL, miState* state, miTag light,
                          miInteger* samples) override;
    const std::vector<miTag>& lightList(const miState* state) override;
    const std::vector<miTag>& exclusiveLightList(const miState* state) override;
    miBoolean triangleVectors(miState* state, int which, miVector** a, miVector** b, miVector** c) override;

    miBoolean query(miInteger code, miState* state, miTag tag, void* result) override;
    void evaluateValue(miTag value, const std::vector<unsigned char>& bytes, void* result, size_t size,
                       miState* state) override;

    miColor averageRadiance(miState* state, miUchar face, const void* options) override;
    miColor irradiance(miState* state) override;
    miScalar ambientOcclusion(miState* state, const miAmbientOcclusionOptions* options,
                              miVector* direction) override;
    miBoolean lookupColorTexture(miColor* color, miState* state, miTag texture, miVector* coord) override;
    miScalar lightProfile(miState* state, miTag profile, miBoolean interpolate) override;
    void flushCache(miState* state) override;
};

} // namespace vorn::host
