/*
 * Hands out zeroed blocks of one size and takes them back onto a free list, so memory returns to
 * the heap only when the pool is retired or destroyed. Between calls a block sits either in the
 * live set or on the free list, not both, which lets freeBlocks free the two without a double
 * free. The mutex guards both containers and the deleted flag.
 */
#include "block_pool.h"

#include <cstdlib>
#include <cstring>

miMemblkRecord::~miMemblkRecord() {
    freeBlocks();
}

void miMemblkRecord::freeBlocks() {
    live_.forEach([](void* block) { std::free(block); });
    for (void* block : free_) {
        std::free(block);
    }
    live_.clear();
    free_.clear();
}

void* miMemblkRecord::allocate(bool& deleted) {
    std::lock_guard<std::mutex> lock(mutex_);
    deleted = deleted_;
    if (deleted_) {
        return nullptr;
    }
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
    // The erase is check and removal in one: a foreign block, or one released a second time, fails
    // here and cannot enter the free list twice.
    if (!live_.erase(block)) {
        return false;
    }
    free_.push_back(block);
    return true;
}

size_t miMemblkRecord::liveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_.size();
}

void miMemblkRecord::retire() {
    std::lock_guard<std::mutex> lock(mutex_);
    freeBlocks();
    deleted_ = true;
}

void miMemblkRecord::reopen(std::string tagFile, int tagLine, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    file = std::move(tagFile);
    line = tagLine;
    blockSize = size;
    deleted_ = false;
}
