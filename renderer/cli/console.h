// vornrender's standard error while a render runs: the messages, one line
// each, and the progress. On a terminal the progress is one line redrawn in
// place, with the time so far and an estimate of the time left, and a message
// is written above it; elsewhere the progress is a plain line per quarter.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace vorn::cli {

class Console {
  public:
    Console(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    // Safe from any thread.
    void message(const std::string& line);
    void progress(size_t done, size_t total);

  private:
    std::string progressLine(size_t done, size_t total) const;
    double elapsedSeconds() const;

    std::mutex mutex_;
    std::ostream& out_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::string shown_; // the progress line on the terminal now; empty when none is
    int shownQuarters_ = 0;
};

} // namespace vorn::cli
