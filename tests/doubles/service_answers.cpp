/*
 * Resets the scripted answers and keeps copies of the options that shaders pass in. The records
 * are guarded by recordMutex_ and returned by value, so a test can inspect them after the shader's
 * own option blocks are gone.
 */
#include "service_answers.h"

#include <cstring>

namespace vorn::test {

// The atomic and the mutex rule out assigning a fresh object, so the defaults are repeated here
// and must match the member initialisers.
void ServiceAnswers::reset() {
    averageRadiance = miColor{};
    irradiance = miColor{};
    occlusion = 0.0f;
    occlusionDirection.reset();
    textureFound = miFALSE;
    textureColor = miColor{};
    lightProfile = 1.0f;
    cacheFlushes = 0;
    const std::lock_guard<std::mutex> lock(recordMutex_);
    occlusionOptions_.reset();
    radianceCalls_.clear();
}

void ServiceAnswers::recordOcclusionOptions(const miAmbientOcclusionOptions& options) {
    const std::lock_guard<std::mutex> lock(recordMutex_);
    occlusionOptions_ = options;
}

std::optional<miAmbientOcclusionOptions> ServiceAnswers::lastOcclusionOptions() const {
    const std::lock_guard<std::mutex> lock(recordMutex_);
    return occlusionOptions_;
}

void ServiceAnswers::recordRadianceCall(miUchar face, const void* options) {
    // The size word bounds the copy; a record claiming more than this is cut.
    constexpr miInteger largestRecord = 256;
    RadianceCall call{face, {}};
    miInteger size = 0;
    // The size is the record's first miInteger. Without a record it stays 0 and the call is stored
    // with no bytes.
    if (options != nullptr) {
        std::memcpy(&size, options, sizeof size);
    }
    if (size > 0) {
        const auto* bytes = static_cast<const unsigned char*>(options);
        // A size of 40 copies 40 bytes and 300 copies 256; zero or a negative size never gets
        // here.
        call.options.assign(bytes, bytes + (size < largestRecord ? size : largestRecord));
    }
    const std::lock_guard<std::mutex> lock(recordMutex_);
    radianceCalls_.push_back(std::move(call));
}

std::vector<ServiceAnswers::RadianceCall> ServiceAnswers::radianceCalls() const {
    const std::lock_guard<std::mutex> lock(recordMutex_);
    return radianceCalls_;
}

} // namespace vorn::test
