// Scripted answers of the tracing and light-sampling entry points, for unit
// tests: a test queues what each traced ray returns, the occluders a shadow ray
// meets, the samples each light gives, and the instance's light list.
#pragma once

#include "vorn/mi_state.h"
#include "vorn/mi_types.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vorn::test {

// What one traced ray returns (mi_trace_reflection, _refraction, _transparent,
// _continue, _environment, _eye take the queued answers in order).
struct TraceAnswer {
    miColor color{};
    miBoolean success = miTRUE;
    double distance = 0.0;    // written into the child state
    miTag instance = 0;       // the hit instance, written into the child state
    miTag lightInstance = 0;  // a hit light, written into the child state
    miTag shader = 0;         // a shader instance run on the child state: its result and
                              // return value then replace `color` and `success`
    miInteger resultSize = 0; // bytes of that shader's result (0: its own result size)
    miInteger rayType = -1;   // the child's ray type; -1 keeps the traced ray's own
    // Runs on the child state instead of `shader` when set: a test's stand-in for
    // whatever the ray meets; its colour and return value replace `color` and `success`.
    std::function<miBoolean(miColor* color, miState* child)> standIn{};
};

// A shadow shader that a shadow ray meets, run on a type-5 child state.
struct ShadowOccluder {
    miTag shader = 0;
    miTag instance = 0; // written into the child state
    double distance = 0.0;
    // Runs instead of `shader` when set: a test's stand-in for another library's
    // shadow shader, given the shadow colour and the child state; false stops the ray.
    std::function<miBoolean(miColor* shadow, miState* child)> standIn;
};

// One sample of a light (mi_sample_light).
struct LightSample {
    miColor color{};
    miVector direction{}; // from the point towards the light
    miScalar dotNL = 1.0f;
    miInteger count = 1; // the renderer's sample count for the light
    miTag shader = 0;    // a light shader run on a type-4 child state: its result and
                         // return value then replace `color` and the sample's success
    double distance = 1.0;
};

class ScriptedTracing {
  public:
    void queueTrace(const TraceAnswer& answer);
    std::optional<TraceAnswer> nextTrace();
    size_t pendingTraces() const;

    void setShadowOccluders(std::vector<ShadowOccluder> occluders);
    std::vector<ShadowOccluder> shadowOccluders() const;

    void queueLightSample(miTag light, const LightSample& sample);
    std::optional<LightSample> nextLightSample(miTag light);

    // The list answered by mi_instance_lightlist; stays valid until set again.
    void setLightList(std::vector<miTag> lights);
    const std::vector<miTag>& lightList() const { return lightList_; }
    void setExclusiveLightList(std::vector<miTag> lights);
    const std::vector<miTag>& exclusiveLightList() const { return exclusiveLightList_; }

    // The vectors mi_tri_vectors gives for 'p' (positions) or 't' (texture vectors).
    void setTriangleVectors(char which, const std::array<miVector, 3>& vectors);
    // Null when none were set.
    std::array<miVector, 3>* triangleVectors(char which);

    void clear();

  private:
    mutable std::mutex mutex_;
    std::deque<TraceAnswer> traces_;
    std::vector<ShadowOccluder> occluders_;
    std::map<miTag, std::deque<LightSample>> lightSamples_;
    std::vector<miTag> lightList_;
    std::vector<miTag> exclusiveLightList_;
    std::map<char, std::array<miVector, 3>> triangleVectors_;
};

} // namespace vorn::test
