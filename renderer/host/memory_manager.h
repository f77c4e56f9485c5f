// The renderer's memory manager: tagged, zeroed blocks and fixed-size block
// pools. Every live block and pool is listed by its file:line tag, so that a
// test can report what was not released.
#pragma once

#include "block_pool.h"
#include "error_report.h"
#include "host_api.h"
#include "vorn/mi_types.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::host {

struct LiveBlock {
    std::string file;
    int line;
    size_t size;
    size_t poolBlocks; // for a pool: its live blocks; 0 for a plain block
    bool pool;
};

class VORN_HOST_API MemoryManager {
  public:
    explicit MemoryManager(ErrorReport& errors) : errors_(errors) {}
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* allocate(const char* file, int line, size_t size);
    // Keeps the contents up to the smaller size; new space is zero. A null block allocates.
    void* reallocate(const char* file, int line, void* block, size_t size);
    void release(const char* file, int line, void* block);

    miMemblk createPool(const char* file, int line, size_t blockSize);
    // Both forms are safe from several threads.
    void* poolAllocate(miMemblk pool);
    void poolRelease(miMemblk pool, void* block);
    // Frees the pool together with its live blocks.
    void deletePool(miMemblk pool);

    std::vector<LiveBlock> liveBlocks() const;
    // One line per live block or pool: "file:line: N bytes" (pools add their live blocks).
    std::string leakReport() const;
    // Frees everything.
    void clear();

  private:
    struct Tag {
        std::string file;
        int line;
        size_t size;
    };
    static std::string tagText(const char* file, int line);

    ErrorReport& errors_;
    mutable std::mutex mutex_;
    std::map<void*, Tag> blocks_;
    std::map<miMemblk, std::unique_ptr<miMemblkRecord>> pools_;
};

} // namespace vorn::host
