#include "parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vorn::cli {

void runInParallel(const std::vector<std::function<void()>>& jobs, int threads) {
    std::atomic<size_t> next{0};
    auto work = [&jobs, &next] {
        for (size_t k = next++; k < jobs.size(); k = next++) {
            jobs[k]();
        }
    };
    const size_t threadCount = std::min<size_t>(jobs.size(), static_cast<size_t>(std::max(threads, 1)));
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threadCount; ++t) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

} // namespace vorn::cli
