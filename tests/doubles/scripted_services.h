// The test double that a test puts in front of the host's renderer services
// (Host::setServices): traced rays, shadow rays, light samples, light lists and
// triangle vectors take the answers queued in tracing(); a parameter connected
// to a value takes the value's bytes from the host, then the script set for the
// value in evaluations() runs; queries() answers the codes a test set and passes
// every other code on to the host; answers() holds the shading services' answers.
#pragma once

#include "query_answers.h"
#include "renderer_services.h"
#include "scripted_evaluations.h"
#include "scripted_tracing.h"
#include "service_answers.h"

namespace vorn::test {

class ScriptedServices final : public vorn::host::RendererServices {
  public:
    // `behind` answers what the double does not script (the host's own services).
    explicit ScriptedServices(vorn::host::RendererServices& behind) : behind_(behind) {}

    ScriptedTracing& tracing() { return tracing_; }
    ScriptedEvaluations& evaluations() { return evaluations_; }
    QueryAnswers& queries() { return queries_; }
    ServiceAnswers& answers() { return answers_; }
    // Forgets every queued answer, script and record.
    void clear();

    miBoolean trace(miColor* result, miState* state, miInteger rayType, const miVector& direction,
                    miInteger reflectionStep, miInteger refractionStep) override;
    miBoolean traceEnvironment(miColor* result, miState* state, const miVector& direction) override;
    miBoolean traceEye(miColor* result, miState* state, const miVector& origin,
                       const miVector& direction) override;
    miBoolean traceShadow(miColor* result, miState* state) override;
    // The segments beyond the current occluder are unoccluded.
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

  private:
    vorn::host::RendererServices& behind_;
    ScriptedTracing tracing_;
    ScriptedEvaluations evaluations_;
    QueryAnswers queries_;
    ServiceAnswers answers_;
};

} // namespace vorn::test
