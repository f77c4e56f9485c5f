// The label a pixel shows: the one that most of its samples carry (the
// earliest of equals). Labels are integers, which no average keeps.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vorn::host {

class LabelVotes {
  public:
    void clear() { counts_.clear(); }

    void add(uint32_t label) {
        for (auto& [known, count] : counts_) {
            if (known == label) {
                ++count;
                return;
            }
        }
        counts_.emplace_back(label, 1);
    }

    uint32_t winner() const {
        std::pair<uint32_t, int> best{0, 0};
        for (const auto& entry : counts_) {
            if (entry.second > best.second) {
                best = entry;
            }
        }
        return best.first;
    }

  private:
    std::vector<std::pair<uint32_t, int>> counts_; // in the order first seen
};

} // namespace vorn::host
