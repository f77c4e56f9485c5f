// A fixed-size block pool of the memory manager (the record behind miMemblk).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct miMemblkRecord {
    miMemblkRecord(std::string tagFile, int tagLine, size_t size)
        : file(std::move(tagFile)), line(tagLine), blockSize(size) {}
    ~miMemblkRecord();
    miMemblkRecord(const miMemblkRecord&) = delete;
    miMemblkRecord& operator=(const miMemblkRecord&) = delete;

    // A zeroed block, reused from the free list when one is there.
    void* allocate();
    // False when the block is not a live block of this pool.
    bool release(void* block);
    size_t liveCount() const;

    const std::string file;
    const int line;
    const size_t blockSize;

  private:
    mutable std::mutex mutex_;
    std::set<void*> live_;
    std::vector<void*> free_;
};
