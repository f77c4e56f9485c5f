// The renderer's global random generator (mi_random, mi_srandom): deterministic
// and seedable, shared by every thread.
#pragma once

#include "host_api.h"

#include <cstdint>
#include <mutex>

namespace vorn::host {

class VORN_HOST_API RandomNumbers {
  public:
    // In [0, 1).
    double next();
    void seed(long seed);

  private:
    std::mutex mutex_;
    uint64_t state_ = 0x853c49e6748fea9bULL;
};

} // namespace vorn::host
