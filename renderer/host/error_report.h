// The host's own error report: misuse of the renderer interface (unknown tags,
// unbalanced unpins, release of unknown memory, bad arguments) is recorded here
// instead of crashing, so that tests can assert on it.
#pragma once

#include "bounded_log.h"
#include "host_api.h"
#include "message_echo.h"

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

// The error's text on the error channel: "KIND: TEXT".
VORN_HOST_API std::string messageText(const HostError& error);
// The error as the echo prints it: "error: KIND: TEXT".
VORN_HOST_API std::string echoLine(const HostError& error);

// Keeps the newest errors (a bounded number, every one counted) and offers
// each to the echo on the error channel.
class VORN_HOST_API ErrorReport {
  public:
    static constexpr size_t keptErrors = 10000;

    explicit ErrorReport(MessageEcho& echo) : echo_(echo) {}

    void report(Misuse kind, std::string text);
    std::vector<HostError> entries() const;
    // The kept entries among those reported after the first `count`.
    std::vector<HostError> since(size_t count) const;
    // Every error reported since the last clear, kept or not; read without the lock.
    size_t total() const;
    // Returns the kept entries and forgets every one.
    std::vector<HostError> take();
    void clear();

  private:
    MessageEcho& echo_;
    mutable std::mutex mutex_;
    BoundedLog<HostError> entries_{keptErrors};
};

} // namespace vorn::host
