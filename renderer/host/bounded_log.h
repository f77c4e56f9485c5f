// A log that keeps only its newest entries: a render that reports millions of
// messages holds a bounded amount of them, while the count of every entry
// ever added stays exact. The count may be read without the owner's lock (a
// render checks it every pixel); adding and clearing still take it.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <vector>

namespace vorn::host {

template <typename Entry> class BoundedLog {
  public:
    explicit BoundedLog(size_t capacity) : capacity_(capacity) {}

    void add(Entry entry) {
        if (kept_.size() == capacity_) {
            kept_.pop_front();
        }
        kept_.push_back(std::move(entry));
        total_.fetch_add(1, std::memory_order_relaxed);
    }
    // Every entry added since the last clear, kept or not.
    size_t total() const { return total_.load(std::memory_order_relaxed); }
    std::vector<Entry> kept() const { return {kept_.begin(), kept_.end()}; }
    // The kept entries among those added after the first `count`.
    std::vector<Entry> keptSince(size_t count) const {
        const size_t first = total() - kept_.size();
        const size_t skip = count > first ? count - first : 0;
        return skip >= kept_.size()
                   ? std::vector<Entry>{}
                   : std::vector<Entry>(kept_.begin() + static_cast<long>(skip), kept_.end());
    }
    void clear() {
        kept_.clear();
        total_.store(0, std::memory_order_relaxed);
    }

  private:
    size_t capacity_;
    std::deque<Entry> kept_;
    std::atomic<size_t> total_{0};
};

} // namespace vorn::host
