// The host's own error report: misuse of the renderer interface (unknown tags,
// unbalanced unpins, release of unknown memory, bad arguments) is recorded here
// instead of crashing, so that tests can assert on it.
#pragma once

#include "host_api.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::host {

enum class Misuse {
    unknownTag,      // a tag that names no database item (may come from scene data)
    unbalancedUnpin, // an unpin without a matching access
    unknownMemory,   // release or reallocation of memory the manager did not give out
    unknownPool,     // a block-pool call on a pool or block the manager does not know
    badArgument,     // a null, negative or out-of-range argument
    shaderLibrary    // the loaded library lacks an export or answers the wrong version
};

VORN_HOST_API const char* misuseName(Misuse kind);

struct HostError {
    Misuse kind;
    std::string text;
};

// The error as the echo prints it: "host error (KIND): TEXT".
VORN_HOST_API std::string echoLine(const HostError& error);

class VORN_HOST_API ErrorReport {
  public:
    void report(Misuse kind, std::string text);
    std::vector<HostError> entries() const;
    // Returns the entries and forgets them.
    std::vector<HostError> take();
    void clear();
    void setEcho(bool echo);
    // Errors reported since the report was made (take and clear keep the count).
    size_t reportedCount() const { return reported_.load(std::memory_order_relaxed); }

  private:
    std::atomic<size_t> reported_{0};
    mutable std::mutex mutex_;
    std::vector<HostError> entries_;
    bool echo_ = false;
};

} // namespace vorn::host
