// A fixed-size block pool of the memory manager (the record behind miMemblk).
// A deleted pool's record stays allocated (the memory manager keeps it for a
// later pool), so that a thread still holding the handle is told the pool is
// gone instead of touching freed memory.
#pragma once

#include "pointer_set.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct miMemblkRecord {
    miMemblkRecord(std::string tagFile, int tagLine, size_t size)
        : file(std::move(tagFile)), line(tagLine), blockSize(size) {}
    ~miMemblkRecord();
    miMemblkRecord(const miMemblkRecord&) = delete;
    miMemblkRecord& operator=(const miMemblkRecord&) = delete;

    // A zeroed block, reused from the free list when one is there; null when
    // memory runs out or the pool was deleted (then `deleted` is set).
    void* allocate(bool& deleted);
    // False when the block is not a live block of this pool.
    bool release(void* block);
    size_t liveCount() const;

    // Frees every block; allocations then fail until the record is reopened.
    void retire();
    // The record as a new, empty pool.
    void reopen(std::string tagFile, int tagLine, size_t size);

    // Written only while the memory manager's pool list is locked.
    std::string file;
    int line;
    size_t blockSize;

  private:
    void freeBlocks();

    mutable std::mutex mutex_;
    bool deleted_ = false;
    vorn::host::PointerSet live_;
    std::vector<void*> free_;
};
