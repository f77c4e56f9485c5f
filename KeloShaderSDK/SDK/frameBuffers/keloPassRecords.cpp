#include "frameBuffers/keloPassRecords.h"

#include "frameBuffers/keloLightSampleAverages.h"
#include "frameBuffers/keloPassValues.h"

#include <cmath>

namespace {

using namespace kelo::passValues;

// The lowest pass type of a non-empty set.
int lowestType(uint64_t types) {
    return __builtin_ctzll(types);
}

bool additive(miInteger operation) {
    return operation != 0 && operation != 2 && operation != 3;
}

} // namespace

namespace kelo {

static_assert(PASS_TYPE_COUNT <= 64, "one bit per pass type");

// Where the averages of the records no sample reaches are left out, their sums
// are cleared only when a sample reaches them.
void PassRecords::enterLightLoop() {
    records_[0].flags |= FB_IN_LIGHT_LOOP | FB_LIGHT_NOT_SET_UP;
    reachedTypes_ = 0;
    if (!zeroAverageChangesNothing()) {
        clearSums(0, static_cast<miInteger>(count_));
    }
}

// A record no sample reached averages to zero. Adding zero scaled by a finite
// factor leaves every level value as it is (but for the sign of a zero);
// multiplying or replacing by it, or scaling it by an infinite or undefined
// factor, does not.
bool PassRecords::zeroAverageChangesNothing() const {
    return additive(write_.operation) && (factor_ == nullptr || std::isfinite(*factor_));
}

void PassRecords::leaveLightLoop(int sampleCount) {
    records_[0].flags &= ~FB_IN_LIGHT_LOOP;
    if (sampleCount <= 0) {
        return;
    }
    const miScalar perSample = 1.0f / static_cast<miScalar>(sampleCount);
    if (zeroAverageChangesNothing()) {
        writeReachedAverages(perSample);
        return;
    }
    writeLightSampleAverages(state_, count_, records_, perSample, &write_.operation, &write_.flags,
                             &write_.factor);
}

// Called for an adding write operation only, which is taken as operation 1.
void PassRecords::writeReachedAverages(miScalar perSample) {
    const miInteger operation = 1;
    const long long levelIndex = levelIndex_;
    const miScalar* factor = factor_;
    for (uint64_t types = reachedTypes_; types != 0; types &= types - 1) {
        const PassTypeRange range = table_->types[lowestType(types)];
        FrameBufferRecord* const first = records_ + range.first;
        for (FrameBufferRecord* record = first; record < first + range.count; ++record) {
            writeSampleAverage(*record, perSample, operation, levelIndex, factor);
        }
    }
}

} // namespace kelo
