#include "scripted_tracing.h"

namespace vorn::test {

void ScriptedTracing::queueTrace(const TraceAnswer& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    traces_.push_back(answer);
}

std::optional<TraceAnswer> ScriptedTracing::nextTrace() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (traces_.empty()) {
        return std::nullopt;
    }
    TraceAnswer answer = traces_.front();
    traces_.pop_front();
    return answer;
}

size_t ScriptedTracing::pendingTraces() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return traces_.size();
}

void ScriptedTracing::setShadowOccluders(std::vector<ShadowOccluder> occluders) {
    std::lock_guard<std::mutex> lock(mutex_);
    occluders_ = std::move(occluders);
}

// Returns a copy so that the caller can run the occluders' shaders without holding the mutex.
std::vector<ShadowOccluder> ScriptedTracing::shadowOccluders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return occluders_;
}

void ScriptedTracing::queueLightSample(miTag light, const LightSample& sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    lightSamples_[light].push_back(sample);
}

std::optional<LightSample> ScriptedTracing::nextLightSample(miTag light) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = lightSamples_.find(light);
    // A light whose samples are used up keeps an empty queue in the map, so both cases mean that
    // no sample is left.
    if (found == lightSamples_.end() || found->second.empty()) {
        return std::nullopt;
    }
    LightSample sample = found->second.front();
    found->second.pop_front();
    return sample;
}

void ScriptedTracing::setLightList(std::vector<miTag> lights) {
    std::lock_guard<std::mutex> lock(mutex_);
    lightList_ = std::move(lights);
}

void ScriptedTracing::setExclusiveLightList(std::vector<miTag> lights) {
    std::lock_guard<std::mutex> lock(mutex_);
    exclusiveLightList_ = std::move(lights);
}

void ScriptedTracing::setTriangleVectors(char which, const std::array<miVector, 3>& vectors) {
    std::lock_guard<std::mutex> lock(mutex_);
    triangleVectors_[which] = vectors;
}

std::array<miVector, 3>* ScriptedTracing::triangleVectors(char which) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = triangleVectors_.find(which);
    // Map nodes do not move, so the pointer survives vectors being set for other keys and ends
    // with clear().
    return found != triangleVectors_.end() ? &found->second : nullptr;
}

void ScriptedTracing::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    traces_.clear();
    occluders_.clear();
    lightSamples_.clear();
    lightList_.clear();
    exclusiveLightList_.clear();
    triangleVectors_.clear();
}

} // namespace vorn::test
