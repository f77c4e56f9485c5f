/*
 * Shares jobs among threads through an atomic counter: whoever is free takes the next index until
 * the list runs out. Exceptions are kept, not let out of a thread, which would end the process.
 */
#include "parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace vorn::cli {

void runInParallel(const std::vector<std::function<void()>>& jobs, int threads) {
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        for (size_t k = next++; k < jobs.size(); k = next++) {
            try {
                jobs[k]();
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                // The first exception stays; later ones are dropped.
                failure = failure ? failure : std::current_exception();
            }
        }
    };
    // Zero or negative counts as one thread, and 3 jobs with 8 threads start 2 helpers.
    const size_t threadCount = std::min<size_t>(jobs.size(), static_cast<size_t>(std::max(threads, 1)));
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threadCount; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones there take the rest
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vorn::cli
