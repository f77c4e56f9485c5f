#include "shader_state_store.h"

#include <cstring>

namespace vorn::host {

void* ShaderStateStore::get(const std::string& key, miInteger* size) {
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

bool ShaderStateStore::set(const std::string& key, const void* data, miInteger size, miInteger lifetime) {
    if (size < 0) {
        return false;
    }
    if (data == nullptr || size == 0) {
        records_.erase(key);
        return true;
    }
    Record& record = records_[key];
    if (record.data == nullptr || record.size != size) {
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

bool ShaderStateStore::contains(const std::string& key) const {
    return records_.count(key) == 1;
}

miInteger ShaderStateStore::lifetime(const std::string& key) const {
    auto found = records_.find(key);
    return found != records_.end() ? found->second.lifetime : -1;
}

std::vector<std::string> ShaderStateStore::keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : records_) {
        keys.push_back(entry.first);
    }
    return keys;
}

void ShaderStateStore::clear() {
    records_.clear();
}

} // namespace vorn::host
