// The errors reported since a point in time: the host's own (misuse of the
// renderer interface) and the messages shaders send on the error and fatal
// channels. A scene export or a render that reported any has failed, and a
// render stops at its first: every later sample would only repeat it.
#pragma once

#include "host.h"

#include <string>
#include <vector>

namespace vorn::host {

class VORN_HOST_API ReportedErrors {
  public:
    // Counts from what the host holds now.
    explicit ReportedErrors(Host& host);

    // How many were reported since, kept or not.
    size_t count(Host& host) const;
    // The kept ones reported since, as the echo prints them, oldest first.
    std::vector<std::string> since(Host& host) const;
    // Whether any was reported since.
    bool anySince(Host& host) const;

  private:
    static size_t errorMessages(Host& host);

    size_t hostErrors_;
    size_t messages_;
    size_t errorMessages_;
};

} // namespace vorn::host
