// Independent jobs run on as many threads as the machine has cores.
#pragma once

#include <functional>
#include <vector>

namespace vorn::cli {

// Runs every job once and returns when all have finished. The jobs must not throw.
void runInParallel(const std::vector<std::function<void()>>& jobs);

} // namespace vorn::cli
