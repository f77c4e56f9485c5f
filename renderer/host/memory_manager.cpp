#include "memory_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vorn::host {

namespace {

std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

} // namespace

MemoryManager::~MemoryManager() {
    clear();
}

std::string MemoryManager::tagText(const char* file, int line) {
    return std::string(file != nullptr ? file : "(no file)") + ":" + std::to_string(line);
}

void* MemoryManager::allocate(const char* file, int line, size_t size) {
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block == nullptr) {
        errors_.report(Misuse::badArgument, "mi_mem_int_allocate: " + std::to_string(size) +
                                                " bytes failed at " + tagText(file, line));
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_[block] = {file != nullptr ? file : "(no file)", line, size};
    return block;
}

void* MemoryManager::reallocate(const char* file, int line, void* block, size_t size) {
    if (block == nullptr) {
        return allocate(file, line, size);
    }
    size_t oldSize = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = blocks_.find(block);
        if (found == blocks_.end()) {
            errors_.report(Misuse::unknownMemory, "mi_mem_int_reallocate: " + pointerText(block) +
                                                      " was not allocated (" + tagText(file, line) + ")");
            return nullptr;
        }
        oldSize = found->second.size;
    }
    void* grown = allocate(file, line, size);
    if (grown == nullptr) {
        return nullptr; // the old block stays valid, as with realloc
    }
    std::memcpy(grown, block, oldSize < size ? oldSize : size);
    release(file, line, block);
    return grown;
}

void MemoryManager::release(const char* file, int line, void* block) {
    if (block == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (blocks_.erase(block) == 1) {
            std::free(block);
            return;
        }
    }
    errors_.report(Misuse::unknownMemory, "mi_mem_int_release: " + pointerText(block) +
                                              " was not allocated (" + tagText(file, line) + ")");
}

miMemblk MemoryManager::createPool(const char* file, int line, size_t blockSize) {
    auto pool = std::make_unique<miMemblkRecord>(file != nullptr ? file : "(no file)", line, blockSize);
    miMemblk handle = pool.get();
    std::lock_guard<std::mutex> lock(mutex_);
    pools_[handle] = std::move(pool);
    return handle;
}

void* MemoryManager::poolAllocate(miMemblk pool) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pools_.count(pool) == 1) {
            return pool->allocate();
        }
    }
    errors_.report(Misuse::unknownPool, "mi_mem_blkallocate: " + pointerText(pool) + " is not a pool");
    return nullptr;
}

void MemoryManager::poolRelease(miMemblk pool, void* block) {
    if (block == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pools_.count(pool) == 1 && pool->release(block)) {
            return;
        }
    }
    errors_.report(Misuse::unknownPool, "mi_mem_blkrelease: " + pointerText(block) +
                                            " is not a live block of pool " + pointerText(pool));
}

void MemoryManager::deletePool(miMemblk pool) {
    if (pool == nullptr) {
        return;
    }
    std::unique_ptr<miMemblkRecord> deleted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = pools_.find(pool);
        if (found != pools_.end()) {
            deleted = std::move(found->second);
            pools_.erase(found);
        }
    }
    if (deleted == nullptr) {
        errors_.report(Misuse::unknownPool, "mi_mem_blkdelete: " + pointerText(pool) + " is not a pool");
    }
}

std::vector<LiveBlock> MemoryManager::liveBlocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LiveBlock> live;
    for (const auto& [block, tag] : blocks_) {
        live.push_back({tag.file, tag.line, tag.size, 0, false});
    }
    for (const auto& [handle, pool] : pools_) {
        live.push_back({pool->file, pool->line, pool->blockSize, pool->liveCount(), true});
    }
    return live;
}

std::string MemoryManager::leakReport() const {
    std::ostringstream report;
    for (const LiveBlock& block : liveBlocks()) {
        report << block.file << ":" << block.line << ": ";
        if (block.pool) {
            report << "pool of " << block.size << "-byte blocks, " << block.poolBlocks << " live";
        } else {
            report << block.size << " bytes";
        }
        report << "\n";
    }
    return report.str();
}

void MemoryManager::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : blocks_) {
        std::free(entry.first);
    }
    blocks_.clear();
    pools_.clear();
}

} // namespace vorn::host
