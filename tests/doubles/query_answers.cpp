/*
 * Keeps replies per query code under a mutex. Each change also updates an atomic flag, so answer()
 * can return early without locking while nothing is set. An empty optional means the code has no
 * override, whereas miFALSE is a failure that was set on purpose.
 */
#include "query_answers.h"

#include <cstring>

namespace vorn::test {

void QueryAnswers::set(miInteger code, const void* value, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(value);
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[code] = {true, value != nullptr ? std::vector<unsigned char>(bytes, bytes + size)
                                             : std::vector<unsigned char>()};
    empty_ = false;
}

void QueryAnswers::setFailure(miInteger code) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[code] = {false, {}};
    empty_ = false;
}

void QueryAnswers::remove(miInteger code) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.erase(code);
    empty_ = answers_.empty();
}

void QueryAnswers::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.clear();
    empty_ = true;
}

std::optional<miBoolean> QueryAnswers::answer(miInteger code, void* result) const {
    if (empty_) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = answers_.find(code);
    if (found == answers_.end()) {
        return std::nullopt;
    }
    if (!found->second.succeeds) {
        return miFALSE;
    }
    // A null value was stored as no bytes: the query then succeeds and leaves result untouched.
    // Otherwise result needs room for all stored bytes.
    if (!found->second.bytes.empty()) {
        std::memcpy(result, found->second.bytes.data(), found->second.bytes.size());
    }
    return miTRUE;
}

} // namespace vorn::test
