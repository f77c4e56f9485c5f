// Render progress on the terminal: a bar redrawn in place on a terminal, a
// plain line per tenth otherwise.
#pragma once

#include <cstddef>
#include <ostream>

namespace vorn::cli {

class ProgressDisplay {
  public:
    ProgressDisplay(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
    void update(size_t done, size_t total);

  private:
    std::ostream& out_;
    bool terminal_;
    int shownTenths_ = 0;
};

} // namespace vorn::cli
