// Independent jobs run on at most a given number of threads, the calling one included.
#pragma once

#include <functional>
#include <vector>

namespace vorn::cli {

// Runs every job once and returns when all have finished; one thread (or
// fewer) runs them all on the calling thread. The jobs must not throw.
void runInParallel(const std::vector<std::function<void()>>& jobs, int threads);

} // namespace vorn::cli
