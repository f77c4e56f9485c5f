// Independent jobs run on at most a given number of threads, the calling one included.
#pragma once

#include <functional>
#include <vector>

namespace vorn::cli {

// Runs every job once on at most `threads` threads (the calling one among
// them) and returns when all have finished; with fewer threads when no more
// can be started. The first exception a job threw is thrown again once every
// job has run.
void runInParallel(const std::vector<std::function<void()>>& jobs, int threads);

} // namespace vorn::cli
