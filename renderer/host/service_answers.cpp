/*
 * Puts the answer fields back to their starting values and keeps the latest ambient occlusion
 * options behind a mutex.
 */
#include "service_answers.h"

namespace vorn::host {

void ServiceAnswers::reset() {
    averageRadiance = miColor{};
    irradiance = miColor{};
    occlusion = 0.0f;
    occlusionDirection.reset();
    textureFound = miFALSE;
    textureColor = miColor{};
    lightProfile = 1.0f;
    cacheFlushes = 0;
    const std::lock_guard<std::mutex> lock(occlusionMutex_);
    occlusionOptions_.reset();
}

void ServiceAnswers::recordOcclusionOptions(const miAmbientOcclusionOptions& options) {
    const std::lock_guard<std::mutex> lock(occlusionMutex_);
    occlusionOptions_ = options;
}

// Returns a copy, which stays valid after the lock is released; it is empty until options are
// recorded after a reset.
std::optional<miAmbientOcclusionOptions> ServiceAnswers::lastOcclusionOptions() const {
    const std::lock_guard<std::mutex> lock(occlusionMutex_);
    return occlusionOptions_;
}

} // namespace vorn::host
