// Answers of mi_query that a test sets per code, in place of the host's own.
#pragma once

#include "vorn/mi_types.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vorn::test {

class QueryAnswers {
  public:
    // The query succeeds and copies these bytes into its result.
    void set(miInteger code, const void* value, size_t size);
    // The query fails.
    void setFailure(miInteger code);
    void remove(miInteger code);
    void clear();
    // The override's success flag when the code has one (its bytes then written into `result`).
    std::optional<miBoolean> answer(miInteger code, void* result) const;

  private:
    struct Answer {
        bool succeeds;
        std::vector<unsigned char> bytes;
    };
    mutable std::mutex mutex_;
    std::map<miInteger, Answer> answers_;
    std::atomic<bool> empty_{true}; // lets the host's own answers go without the lock
};

} // namespace vorn::test
