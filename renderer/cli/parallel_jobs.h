// Independent jobs run on as many threads as the machine has cores.
#pragma once

#include <functional>
#include <vector>

namespace vorn::cli {

// Runs every job once and returns when all have finished; with fewer threads
// when no more can be started. The first exception a job threw is thrown again
// once every job has run.
void runInParallel(const std::vector<std::function<void()>>& jobs);

} // namespace vorn::cli
