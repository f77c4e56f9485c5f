// What the mi_ functions ask the renderer for: traced rays, light samples and
// light lists, query answers, the value behind a value connection, and the
// shading services. The host answers through its own implementation
// (host_services.h); a test may put a double in front of it (Host::setServices)
// that answers what it scripts and passes the rest on to the host's own.
#pragma once

#include "host_api.h"
#include "vorn/mi_state.h"
#include "vorn/mi_types.h"

#include <cstddef>
#include <vector>

namespace vorn::host {

class VORN_HOST_API RendererServices {
  public:
    virtual ~RendererServices() = default;

    // A secondary ray of the type from the state's point along `direction`; the steps raise
    // the child's trace levels.
    virtual miBoolean trace(miColor* result, miState* state, miInteger rayType, const miVector& direction,
                            miInteger reflectionStep, miInteger refractionStep) = 0;
    virtual miBoolean traceEnvironment(miColor* result, miState* state, const miVector& direction) = 0;
    // An eye ray from `origin` (a lens shader's); the state takes the hit's instance and distance.
    virtual miBoolean traceEye(miColor* result, miState* state, const miVector& origin,
                               const miVector& direction) = 0;
    virtual miBoolean traceShadow(miColor* result, miState* state) = 0;
    virtual miBoolean traceShadowSegment(miColor* result, miState* state) = 0;

    virtual miBoolean sampleLight(miColor* color, miVector* direction, miScalar* dotNL, miState* state,
                                  miTag light, miInteger* samples) = 0;
    virtual const std::vector<miTag>& lightList(const miState* state) = 0;
    virtual const std::vector<miTag>& exclusiveLightList(const miState* state) = 0;
    // The hit triangle's vertex positions ('p') or texture vectors ('t').
    virtual miBoolean triangleVectors(miState* state, int which, miVector** a, miVector** b,
                                      miVector** c) = 0;

    // mi_query with a result to write into.
    virtual miBoolean query(miInteger code, miState* state, miTag tag, void* result) = 0;
    // A parameter connected to a plain value evaluates into `result` (`size` bytes).
    virtual void evaluateValue(miTag value, const std::vector<unsigned char>& bytes, void* result,
                               size_t size, miState* state) = 0;

    virtual miColor averageRadiance(miState* state, miUchar face, const void* options) = 0;
    virtual miColor irradiance(miState* state) = 0;
    virtual miScalar ambientOcclusion(miState* state, const miAmbientOcclusionOptions* options,
                                      miVector* direction) = 0;
    virtual miBoolean lookupColorTexture(miColor* color, miState* state, miTag texture, miVector* coord) = 0;
    virtual miScalar lightProfile(miState* state, miTag profile, miBoolean interpolate) = 0;
    virtual void flushCache(miState* state) = 0;
};

} // namespace vorn::host
