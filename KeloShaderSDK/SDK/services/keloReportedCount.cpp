#include "services/keloReportedCount.h"

#include "services/keloMessages.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace kelo {

namespace {

struct ReportedClamp {
    miTag instance;
    const CountLimit* limit;
};

// Clamps are rare and brief to look up: a spin lock that cannot throw guards them.
class SpinLock {
  public:
    explicit SpinLock(std::atomic_flag& flag) : flag_(flag) {
        while (flag_.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~SpinLock() { flag_.clear(std::memory_order_release); }
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

  private:
    std::atomic_flag& flag_;
};

// True the first time the instance's parameter is clamped. A fixed number of
// clamps is remembered; past them, further clamps are quiet.
bool firstClamp(const miState* state, const CountLimit& limit) {
    static std::atomic_flag busy = ATOMIC_FLAG_INIT;
    static std::array<ReportedClamp, 256> reported{};
    static size_t count = 0;
    const miTag instance = state != nullptr && state->shader != nullptr ? state->shader->tag : 0;
    const SpinLock lock(busy);
    for (size_t k = 0; k < count; ++k) {
        if (reported[k].instance == instance && reported[k].limit == &limit) {
            return false;
        }
    }
    if (count == reported.size()) {
        return false;
    }
    reported[count++] = {instance, &limit};
    return true;
}

} // namespace

miInteger reportedBoundedCount(const miState* state, const CountLimit& limit, miInteger requested) {
    if (requested <= limit.most) {
        return requested;
    }
    if (firstClamp(state, limit)) {
        char text[160];
        std::snprintf(text, sizeof text, "KeloShaderSDK(): %s is %d, more than the most of %d; %d are used.",
                      limit.parameter, requested, limit.most, limit.most);
        reportWarning(text);
    }
    return limit.most;
}

} // namespace kelo
