// Scripted answers of the shading services: average radiance, irradiance,
// ambient occlusion, texture lookups and light profiles. It also counts cache
// flushes, keeps the last occlusion options and records the average-radiance
// calls.
#pragma once

#include "vorn/mi_state.h"
#include "vorn/mi_types.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace vorn::test {

struct ServiceAnswers {
    miColor averageRadiance{};                  // mi_compute_avg_radiance
    miColor irradiance{};                       // mi_compute_irradiance
    miScalar occlusion = 0.0f;                  // mi_ambient_occlusion
    std::optional<miVector> occlusionDirection; // its direction; the state's normal when unset
    miBoolean textureFound = miFALSE;           // mi_lookup_color_texture
    miColor textureColor{};
    miScalar lightProfile = 1.0f;     // mi_lightprofile_sample
    std::atomic<int> cacheFlushes{0}; // mi_flush_cache calls

    // The options record of the last mi_ambient_occlusion call.
    void recordOcclusionOptions(const miAmbientOcclusionOptions& options);
    std::optional<miAmbientOcclusionOptions> lastOcclusionOptions() const;

    // One mi_compute_avg_radiance call: the face, and the bytes of the options
    // record as its size word gives them (empty without a record).
    struct RadianceCall {
        miUchar face;
        std::vector<unsigned char> options;
    };
    void recordRadianceCall(miUchar face, const void* options);
    std::vector<RadianceCall> radianceCalls() const;

    void reset();

  private:
    mutable std::mutex recordMutex_;
    std::optional<miAmbientOcclusionOptions> occlusionOptions_;
    std::vector<RadianceCall> radianceCalls_;
};

} // namespace vorn::test
