/*
 * Keeps named byte records in a hash map whose keys are views into strings that the records
 * themselves own. set either removes a record, overwrites it in place or gives it a new buffer,
 * and get hands out the stored buffer itself rather than a copy.
 */
#include "shader_state_store.h"

#include <cstring>

namespace vorn::host {

void* ShaderStateStore::get(std::string_view key, miInteger* size) {
    auto found = records_.find(key);
    if (found == records_.end()) {
        if (size != nullptr) {
            *size = 0;
        }
        return nullptr;
    }
    if (size != nullptr) {
        *size = found->second.size;
    }
    return found->second.data.get();
}

bool ShaderStateStore::set(std::string_view key, const void* data, miInteger size, miInteger lifetime) {
    // Tested before the removal case, so a negative size leaves the record alone even with null
    // data.
    if (size < 0) {
        return false;
    }
    if (data == nullptr || size == 0) {
        records_.erase(key);
        return true;
    }
    auto found = records_.find(key);
    if (found == records_.end()) {
        // The string sits on the heap, so the view used as key stays valid when the Record is
        // moved into the map.
        auto name = std::make_unique<std::string>(key);
        const std::string_view stored = *name;
        found = records_.emplace(stored, Record{std::move(name), nullptr, 0, 0}).first;
    }
    Record& record = found->second;
    if (record.data == nullptr || record.size != size) {
        // Rounds up to whole max_align_t units, which aligns the buffer for any ordinary type:
        // with 32-byte units, 40 bytes take 2.
        const size_t units =
            (static_cast<size_t>(size) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        auto copy = std::make_unique<std::max_align_t[]>(units);
        std::memcpy(copy.get(), data, static_cast<size_t>(size));
        record.data = std::move(copy);
    } else {
        std::memmove(record.data.get(), data, static_cast<size_t>(size)); // the data may be the stored copy
    }
    record.size = size;
    record.lifetime = lifetime;
    return true;
}

bool ShaderStateStore::contains(std::string_view key) const {
    return records_.count(key) == 1;
}

miInteger ShaderStateStore::lifetime(std::string_view key) const {
    auto found = records_.find(key);
    return found != records_.end() ? found->second.lifetime : -1;
}

void ShaderStateStore::clear() {
    records_.clear();
}

} // namespace vorn::host
