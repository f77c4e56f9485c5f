#include "parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vorn::cli {

void runInParallel(const std::vector<std::function<void()>>& jobs) {
    std::atomic<size_t> next{0};
    auto work = [&jobs, &next] {
        for (size_t k = next++; k < jobs.size(); k = next++) {
            jobs[k]();
        }
    };
    const size_t threadCount =
        std::min<size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (size_t t = 1; t < threadCount; ++t) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace vorn::cli
