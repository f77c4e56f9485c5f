#include "block_pool.h"

#include <cstdlib>
#include <cstring>

miMemblkRecord::~miMemblkRecord() {
    for (void* block : live_) {
        std::free(block);
    }
    for (void* block : free_) {
        std::free(block);
    }
}

void* miMemblkRecord::allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    void* block = nullptr;
    if (!free_.empty()) {
        block = free_.back();
        free_.pop_back();
        std::memset(block, 0, blockSize == 0 ? 1 : blockSize);
    } else {
        block = std::calloc(1, blockSize == 0 ? 1 : blockSize);
        if (block == nullptr) {
            return nullptr;
        }
    }
    live_.insert(block);
    return block;
}

bool miMemblkRecord::release(void* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (live_.erase(block) == 0) {
        return false;
    }
    free_.push_back(block);
    return true;
}

size_t miMemblkRecord::liveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_.size();
}
